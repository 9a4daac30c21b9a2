function r = vlkread(path, varargin)
% VLKREAD Reads a VLK spectrum recording with the values of vlk2csv's CSV.
%   r = vlkread('run1.vlk') reads every whole sweep;
%   r = vlkread('run1.vlk', 'fmin', '2.4G', 'fmax', '2.42G', ...
%               'from', '2010-01-01T12:00Z', 'to', '2010-01-01T13:00Z')
%   keeps what vlk2csv's --fmin, --fmax (fmin <= f <= fmax) and --from, --to
%   (from <= t < to) keep: frequencies in hertz or as vlk2csv's texts, times
%   as seconds since the epoch or vlk2csv's texts. 'partial', true adds the
%   last record when the file ends inside it, as the CSV's last line (NaN for
%   the bins that did not arrive); a cut record gives the warning 'vlk:cut'
%   all the same. The file is read 'blockbytes' (32 MB) at
%   a time and only the window is kept.
%
%   r has the header fields (as vlk2csv --info names them), sweeps,
%   lastRecordCut, cutBytes, recordSize, times_us (microseconds since the
%   epoch, exact), times (datenum, UTC), frequencies (Hz, exact doubles),
%   amplitudes (sweeps x bins, each the value of the CSV's text of that cell)
%   and texts (the 256 cell texts).
  opt = struct('fmin', [], 'fmax', [], 'from', [], 'to', [], 'partial', false, 'blockbytes', 2^25);
  for k = 1:2:numel(varargin)
    opt.(lower(varargin{k})) = varargin{k + 1};
  end
  lo = frequency('--fmin', opt.fmin);
  hi = frequency('--fmax', opt.fmax);
  if ~isempty(lo) && ~isempty(hi) && (lo.hertz > hi.hertz || (lo.hertz == hi.hertz && text_above(lo.fraction, hi.fraction)))
    error('vlk:window', '--fmin %s is above --fmax %s', text_of(opt.fmin), text_of(opt.fmax));
  end
  t0 = utc_time('--from', opt.from);
  t1 = utc_time('--to', opt.to);
  if ~isempty(t0) && ~isempty(t1) && t0 >= t1
    error('vlk:window', '--from %s is not before --to %s: the window keeps nothing', text_of(opt.from), text_of(opt.to));
  end

  fid = fopen(path, 'r');
  if fid < 0
    error('vlk:open', '%s: No such file or directory', path);
  end
  cleanup = onCleanup(@() fclose(fid));
  head = double(fread(fid, 34, 'uint8=>uint8'))';
  n = numel(head);
  if n < 4
    error('vlk:refused', '%s: The file is %d bytes long, shorter than the 34-byte header', path, n);
  end
  be = @(b) sum(double(b) .* 256 .^ (numel(b) - 1:-1:0));
  version = be(head(1:4));
  if version ~= 3
    error('vlk:refused', '%s: The file version is %d, not 3', path, signed32(version));
  end
  if n < 34
    error('vlk:refused', '%s: The file ends inside the header, after %d of 34 bytes', path, n);
  end
  r = struct('file', path, 'fileVersion', version, 'deviceVersion', be(head(5:6)), ...
             'frequencyOffsetKHz', be(head(7:10)), 'frequencyResHz', be(head(11:14)), ...
             'binCount', be(head(15:16)), 'ampOffset', signed32(be(head(17:20))), ...
             'ampRes', signed32(be(head(21:24))));
  bins = r.binCount;
  record = 8 + bins;
  r.recordSize = record;
  [r.texts, table] = amplitude_table(r.ampOffset, r.ampRes);

  f = r.frequencyOffsetKHz * 1000 + r.frequencyResHz * (0:bins - 1);
  keep = true(1, bins);
  if ~isempty(lo), keep = keep & f >= lo.hertz + ~isempty(lo.fraction); end
  if ~isempty(hi), keep = keep & f <= hi.hertz; end
  kept = find(keep);
  % A band that keeps no bin keeps no sweep either: vlk2csv writes the heading only.
  none = ((~isempty(lo) && (lo.hertz ~= 0 || ~isempty(lo.fraction))) || ~isempty(hi)) && isempty(kept);
  window = ~isempty(t0) || ~isempty(t1);
  if isempty(t0), t0 = -Inf; end
  if isempty(t1), t1 = Inf; end

  % The records as the file holds them when it is opened (a pipe: until it
  % ends), a block at a time, so that only the window is held in memory.
  left = Inf;
  if fseek(fid, 0, 'eof') == 0
    left = ftell(fid) - 34;
    fseek(fid, 34, 'bof');
  end
  expected = NaN;
  if isfinite(left) && ~window && ~none
    expected = floor(left / record);
    r.amplitudes = zeros(expected, numel(kept));
  end
  blocks = {};
  times = {};
  filled = 0;
  n = 0;
  rest = uint8([]);
  blockRecords = max(1, floor(opt.blockbytes / record));
  w = [16777216; 65536; 256; 1];
  while left > 0
    more = fread(fid, min(left, blockRecords * record), 'uint8=>uint8');
    if isempty(more), break; end
    left = left - numel(more);
    bytes = [rest; more];
    k = floor(numel(bytes) / record);
    rest = bytes(k * record + 1:end);
    if k == 0, continue; end
    m = reshape(bytes(1:k * record), record, k);
    t = (w' * double(m(1:4, :))) * 1e6 + w' * double(m(5:8, :));
    rows = find(t >= t0 & t < t1 & ~none);
    block = zeros(numel(rows), numel(kept));
    % A few bins at a time: the doubles of a whole block's indices would be
    % eight times its bytes.
    for s = 1:32:numel(kept)
      cols = s:min(numel(kept), s + 31);
      block(:, cols) = reshape(table(double(m(8 + kept(cols), rows)') + 1), numel(rows), numel(cols));
    end
    if isnan(expected)
      blocks{end + 1} = block;
    else
      r.amplitudes(filled + (1:numel(rows)), :) = block;
    end
    times{end + 1} = reshape(t(rows), [], 1);
    filled = filled + numel(rows);
    n = n + k;
  end
  if isnan(expected)
    r.amplitudes = vertcat(zeros(0, numel(kept)), blocks{:});
  elseif filled < expected
    r.amplitudes = r.amplitudes(1:filled, :);  % the file became shorter
  end
  r.times_us = vertcat(zeros(0, 1), times{:});
  r.sweeps = n;
  r.cutBytes = numel(rest);
  r.lastRecordCut = r.cutBytes ~= 0;
  if r.lastRecordCut
    warning('vlk:cut', '%s: the last record is cut short (%d of %d bytes)', path, r.cutBytes, record);
  end
  if opt.partial && r.cutBytes >= 8 && ~none
    tail = double(rest)';
    tc = be(tail(1:4)) * 1e6 + be(tail(5:8));
    arrived = kept(kept <= r.cutBytes - 8);
    if ~isempty(arrived) && tc >= t0 && tc < t1
      row = nan(1, numel(kept));
      row(1:numel(arrived)) = table(tail(8 + arrived) + 1);
      r.amplitudes(end + 1, :) = row;
      r.times_us(end + 1, 1) = tc;
    end
  end
  r.frequencies = f(kept);
  r.times = datenum(1970, 1, 1) + r.times_us / 86400e6;
end

function v = signed32(v)
  if v >= 2^31, v = v - 2^32; end
end

function s = text_of(v)
  if ischar(v), s = v; else, s = num2str(v, 17); end
end

% Decimals without trailing zeros: their order as texts is their order as numbers.
function above = text_above(a, b)
  [~, order] = sort({a, b});
  above = ~strcmp(a, b) && order(1) == 2;
end

% The CSV texts of the 256 raw bytes and their values: (ampOffset + raw *
% ampRes) / 1000 in single precision, with as few decimals as show it exactly
% (up to 3), else 4 (ties away from zero).
function [texts, values] = amplitude_table(ampOffset, ampRes)
  v = mod(ampOffset + (0:255) * ampRes + 2^31, 2^32) - 2^31;  % 32-bit wrapping, exact in doubles
  x = double(single(v / 1000));
  x(x == 0) = 0;  % no sign for zero
  decimals = 4 * ones(1, 256);
  for k = 3:-1:0
    scaled = x * 10^k;  % exact: at most 24 significant bits times 1000
    decimals(scaled == fix(scaled)) = k;
  end
  texts = cell(1, 256);
  for k = 0:3
    at = find(decimals == k);
    if ~isempty(at)
      texts(at) = strsplit(sprintf(sprintf('%%.%df\n', k), x(at)), "\n")(1:end - 1);
    end
  end
  at = find(decimals == 4);
  if ~isempty(at)
    q = floor(abs(x(at)) * 10000 + 0.5);
    signs = {'', '-'};
    for j = 1:numel(at)
      texts{at(j)} = sprintf('%s%d.%04d', signs{(x(at(j)) < 0) + 1}, floor(q(j) / 10000), mod(q(j), 10000));
    end
  end
  values = str2double(texts);
end

function f = frequency(option, v)
  f = [];
  if isempty(v), return; end
  if isnumeric(v) && isscalar(v) && isfinite(v) && v >= 0 && v <= 1e18
    f = struct('hertz', floor(v), 'fraction', '');
    if v ~= floor(v), f.fraction = 'x'; end
    return;
  end
  if ischar(v)
    s = regexprep(v, 'Hz$', '');
    scale = 0;
    if ~isempty(s)
      scale = find('kMG' == s(end)) * 3;
      if isempty(scale), scale = 0; else, s = s(1:end - 1); end
    end
    tok = regexp(s, '^([0-9]*)(\.([0-9]*))?$', 'tokens', 'once');
    if ~isempty(tok)
      whole = tok{1};
      decimals = '';
      if numel(tok) >= 2 && ~isempty(tok{2}), decimals = tok{2}(2:end); end
      if ~isempty(whole) || ~isempty(decimals)
        digits = [whole decimals];
        point = numel(whole) + scale;
        digits(end + 1:point) = '0';
        hertz = regexprep(digits(1:point), '^0+', '');
        fraction = regexprep(digits(point + 1:end), '0+$', '');
        if numel(hertz) <= 18 || strcmp(hertz, '1000000000000000000') && isempty(fraction)
          f = struct('hertz', str2double(['0' hertz]), 'fraction', fraction);
          return;
        end
      end
    end
  end
  error('vlk:window', '%s %s: give a frequency in hertz, with an optional k, M or G (2400000000, 2400M, 2.4G)', option, text_of(v));
end

function us = utc_time(option, v)
  us = [];
  if isempty(v), return; end
  if isnumeric(v) && isscalar(v) && isfinite(v) && v >= 0
    us = round(v * 1e6);
    return;
  end
  if ischar(v)
    if isempty(strfind(v, '-'))
      tok = regexp(v, '^([0-9]+)(\.[0-9]+)?$', 'tokens', 'once');
      if ~isempty(tok) && numel(tok{1}) <= 12 && str2double(tok{1}) <= 253402300799
        us = str2double(tok{1}) * 1e6 + micros_up(tok, 2);
        return;
      end
    else
      tok = regexp(v, '^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(\.[0-9]+)?)?Z?)?$', 'tokens', 'once');
      if ~isempty(tok)
        tok(end + 1:7) = {''};  % groups that took part in no match
        n = cellfun(@(s) str2double(['0' s]), tok(1:6));
        mdays = [31 28 31 30 31 30 31 31 30 31 30 31];
        if mod(n(1), 4) == 0 && (mod(n(1), 100) ~= 0 || mod(n(1), 400) == 0), mdays(2) = 29; end
        if n(2) >= 1 && n(2) <= 12 && n(3) >= 1 && n(3) <= mdays(n(2)) && n(4) <= 23 && n(5) <= 59 && n(6) <= 59
          days = datenum(n(1), n(2), n(3)) - datenum(1970, 1, 1);
          us = (days * 86400 + n(4) * 3600 + n(5) * 60 + n(6)) * 1e6 + micros_up(tok, 7);
          return;
        end
      end
    end
  end
  error('vlk:window', '%s %s: give a UTC time as 2010-01-01T00:00:10Z (seconds, fraction and Z optional) or seconds since the epoch', option, text_of(v));
end

% Microseconds of the fraction ".ddd" in tok{k}, rounded up.
function us = micros_up(tok, k)
  us = 0;
  if numel(tok) < k || isempty(tok{k}), return; end
  fraction = tok{k}(2:end);
  us = str2double([fraction(1:min(6, end)) repmat('0', 1, 6 - min(6, numel(fraction)))]);
  if numel(fraction) > 6 && any(fraction(7:end) ~= '0'), us = us + 1; end
end
