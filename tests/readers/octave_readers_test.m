% The MATLAB/Octave reader against vlk2csv: every case of cases.tsv read both
% ways, cell for cell, the refusals with vlk2csv's reasons, a recording that grows.
%   octave-cli octave_readers_test.m CASES_DIR MATLAB_DIR
1;
function [freqs, times, cells] = parse_csv(path)
  % Headings, times in microseconds and cells of vlk2csv's CSV; a line cut
  % short (the last, with no line end, each field followed by ",") filled up with NaN.
  text = fileread(path);
  lines = strsplit(text, sprintf('\r\n'), 'CollapseDelimiters', false);
  tail = lines{end};
  lines(end) = [];
  heading = strsplit(lines{1}, ',', 'CollapseDelimiters', false);
  freqs = reshape(str2double(heading(3:end)), 1, []);
  bins = numel(freqs);
  n = numel(lines) - 1;
  values = zeros(0, bins + 2);
  if n > 0
    values = reshape(sscanf(strjoin(lines(2:end), ','), '%f,'), bins + 2, n)';
  end
  if ~isempty(tail)
    f = sscanf(tail, '%f,')';
    values(end + 1, :) = [f nan(1, bins + 2 - numel(f))];
  end
  times = values(:, 1) * 1e6 + values(:, 2);
  cells = values(:, 3:end);
end

args = argv();
warning('off', 'vlk:cut');  % many a case has a cut record; the growing recording's is looked at
addpath(args{2});
lines = strsplit(fileread(fullfile(args{1}, 'cases.tsv')), "\n");
failures = 0;
compared = 0;
% Once as they come, then the recordings whose records end where a block does
% not (blocks of 1000 bytes: records cut across blocks, a cut record after them).
again = lines(~cellfun(@isempty, regexp(lines, '(cut-inside|cut-in-time|clock|huge|all-bytes-1)[^\t]*\.vlk\t', 'once')));
for c = [lines, strcat(again, "\tblocks")]
  if isempty(c{1}), continue; end
  f = strsplit(c{1}, "\t", 'CollapseDelimiters', false);
  opts = {};
  if numel(f) == 8, opts = {'blockbytes', 1000}; end
  names = {'fmin', 'fmax', 'from', 'to'};
  for k = 1:4
    if ~isempty(f{k + 1}), opts(end + 1:end + 2) = {names{k}, f{k + 1}}; end
  end
  what = [f{1} ' ' strjoin(f(2:5), '|') ' ' strjoin(f(8:end), '')];
  try
    r = vlkread(f{1}, opts{:}, 'partial', true);
    refusal = '';
  catch e
    refusal = e.message;
  end
  if ~strcmp(f{6}, 'csv')
    if ~strcmp(refusal, f{7})
      printf('FAILED: %s refused with "%s", not "%s"\n', what, refusal, f{7});
      failures = failures + 1;
    end
    continue;
  end
  if ~isempty(refusal)
    printf('FAILED: %s: %s\n', what, refusal);
    failures = failures + 1;
    continue;
  end
  [freqs, times, cells] = parse_csv(f{7});
  ok = isequal(r.frequencies, freqs) && isequal(r.times_us, times) && ...
       isequaln(r.amplitudes, cells) && isequal(size(r.amplitudes), size(cells));
  whole = vlkread(f{1}, opts{:});
  k = numel(whole.times_us);
  ok = ok && (k == numel(times) || (k == numel(times) - 1 && r.lastRecordCut)) && ...
       isequal(whole.amplitudes, cells(1:k, :));
  if ~ok
    printf('FAILED: %s differs from the CSV\n', what);
    failures = failures + 1;
  end
  compared = compared + 1;
end
if compared < 100
  failures = failures + 1;
end

% Numbers keep what the texts keep.
clock = fullfile(args{1}, 'clock-back.vlk');
by_text = vlkread(clock, 'fmin', '2.401G', 'fmax', '2402.5M', 'from', '2010-01-01T00:00:00.5Z', 'to', '1262304003.25');
by_value = vlkread(clock, 'fmin', 2401000000, 'fmax', 2402500000, 'from', 1262304000.5, 'to', 1262304003.25);
if ~isequal(by_text.times_us, by_value.times_us) || ~isequal(by_text.frequencies, by_value.frequencies) || numel(by_text.times_us) ~= 4
  printf('FAILED: windows of numbers\n');
  failures = failures + 1;
end

% A recording that grows: read again, it has the new sweeps.
path = [tempname() '.vlk'];
header = uint8([0 0 0 3 0 1 0 hex2dec({'24' '9F'})' 0 0 1 hex2dec({'86' 'A0'})' 0 2 hex2dec({'FF' 'FE' '2B' '40'})' 0 0 1 hex2dec('F4') zeros(1, 10)]);
sweep = @(k) uint8([hex2dec({'4B' '3D' '3B'})' k 0 0 0 0 k 2 * k]);
fid = fopen(path, 'w'); fwrite(fid, [header sweep(0) sweep(1)]); fclose(fid);
grown = {};
grown{end + 1} = vlkread(path);
fid = fopen(path, 'a'); fwrite(fid, [sweep(2) sweep(3)(1:9)]); fclose(fid);
warning('on', 'vlk:cut');
lastwarn('');
grown{end + 1} = vlkread(path, 'partial', true);
[message, id] = lastwarn();
warning('off', 'vlk:cut');
if ~strcmp(id, 'vlk:cut') || ~strcmp(message, [path ': the last record is cut short (9 of 10 bytes)'])
  printf('FAILED: the cut record''s warning: %s\n', message);
  failures = failures + 1;
end
fid = fopen(path, 'a'); fwrite(fid, sweep(3)(10)); fclose(fid);
grown{end + 1} = vlkread(path);
delete(path);
if ~isequal(cellfun(@(g) size(g.amplitudes, 1), grown), [2 4 4]) || ~isequaln(grown{2}.amplitudes(3:4, :), [-119 -118; -118.5 NaN]) ...
   || ~grown{2}.lastRecordCut || grown{3}.lastRecordCut
  printf('FAILED: a recording that grows\n');
  failures = failures + 1;
end
printf('octave_readers_test: %d cases compared, %d failures\n', compared, failures);
if failures
  error('octave_readers_test: %d failures', failures);  % a non-zero exit status
end
