% The MATLAB/Octave reader against vlk2csv: every case of cases.tsv read both
% ways, cell for cell, and the refusals with vlk2csv's reasons.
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
addpath(args{2});
lines = strsplit(fileread(fullfile(args{1}, 'cases.tsv')), "\n");
failures = 0;
compared = 0;
for c = lines
  if isempty(c{1}), continue; end
  f = strsplit(c{1}, "\t", 'CollapseDelimiters', false);
  opts = {};
  names = {'fmin', 'fmax', 'from', 'to'};
  for k = 1:4
    if ~isempty(f{k + 1}), opts(end + 1:end + 2) = {names{k}, f{k + 1}}; end
  end
  what = [f{1} ' ' strjoin(f(2:5), '|')];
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
printf('octave_readers_test: %d cases compared, %d failures\n', compared, failures);
if failures
  error('octave_readers_test: %d failures', failures);  % a non-zero exit status
end
