# VLK recordings read into R exactly as vlk2csv converts them.

.header_size <- 34
.time_stamp_size <- 8

.signed32 <- function(v) ifelse(v >= 2^31, v - 2^32, v)

# Big-endian unsigned fields of n bytes, as doubles (exact below 2^53).
.be <- function(bytes) sum(as.double(bytes) * 256^(rev(seq_along(bytes)) - 1))

# The CSV text of each of the 256 raw bytes: (ampOffset + raw * ampRes) / 1000 in
# single precision, with as few decimals as show it exactly (up to 3), else 4.
vlk_amplitude_text <- function(ampOffset, ampRes) {
  v <- ampOffset + (0:255) * ampRes  # exact in double precision
  v <- (v + 2^31) %% 2^32 - 2^31      # 32-bit two's complement wrapping
  # Rounded to single precision by a float's own bytes.
  x <- readBin(writeBin(v / 1000, raw(), size = 4), "double", n = 256, size = 4)
  x[x == 0] <- 0  # no sign for zero
  vapply(x, function(x) {
    for (k in 0:3) {
      scaled <- x * 10^k  # exact: at most 24 significant bits times 1000
      if (scaled == trunc(scaled)) return(sprintf("%.*f", k, x))
    }
    # Four decimals, ties away from zero; |x| * 10^4 is exact.
    q <- floor(abs(x) * 10000 + 0.5)
    sprintf("%s%.0f.%04d", if (x < 0) "-" else "", q %/% 10000, as.integer(q %% 10000))
  }, "")
}

.display <- function(text) {
  text <- iconv(enc2native(text), "UTF-8", "UTF-8", sub = "\uFFFD")
  gsub("[\\x{01}-\\x{1f}\\x{7f}-\\x{9f}]", "?", text, perl = TRUE)
}

.refusal <- function(path, head) {
  n <- length(head)
  if (n < 4) return(sprintf("%s: The file is %d bytes long, shorter than the 34-byte header", .display(path), n))
  version <- .be(head[1:4])
  if (version != 3) return(sprintf("%s: The file version is %.0f, not 3", .display(path), .signed32(version)))
  if (n < .header_size) return(sprintf("%s: The file ends inside the header, after %d of 34 bytes", .display(path), n))
  NULL
}

.digits <- function(s) nchar(s) > 0 && grepl("^[0-9]+$", s)

.micros_up <- function(fraction) {
  six <- substr(paste0(fraction, "000000"), 1, 6)
  as.double(six) + (nchar(fraction) > 6 && grepl("[1-9]", substring(fraction, 7)))
}

.days_from_civil <- function(y, m, d) {
  y <- y - (m <= 2)
  era <- y %/% 400
  yoe <- y - era * 400
  doy <- (153 * (m + ifelse(m > 2, -3, 9)) + 2) %/% 5 + d - 1
  doe <- yoe * 365 + yoe %/% 4 - yoe %/% 100 + doy
  era * 146097 + doe - 719468
}

.days_in_month <- function(y, m) {
  if (m == 2) return(if (y %% 4 == 0 && (y %% 100 != 0 || y %% 400 == 0)) 29 else 28)
  if (m %in% c(4, 6, 9, 11)) 30 else 31
}

# A time as --from and --to read it: c(seconds, microseconds) since the epoch,
# rounded up to a whole microsecond; NULL when malformed.
.parse_time <- function(s) {
  if (!grepl("-", s, fixed = TRUE)) {
    parts <- regmatches(s, regexec("^([0-9]+)(\\.([0-9]*))?$", s))[[1]]
    if (length(parts) == 0 || (parts[3] != "" && parts[4] == "")) return(NULL)
    seconds <- as.double(parts[2])
    if (nchar(parts[2]) > 19 || seconds > 253402300799) return(NULL)
    return(c(seconds, if (parts[4] == "") 0 else .micros_up(parts[4])))
  }
  p <- regmatches(s, regexec("^([0-9]{4})-([0-9]{2})-([0-9]{2})(([T ])([0-9]{2}):([0-9]{2})(:([0-9]{2})(\\.([0-9]+))?)?Z?)?$", s))[[1]]
  if (length(p) == 0) return(NULL)
  y <- as.double(p[2]); m <- as.double(p[3]); d <- as.double(p[4])
  if (m < 1 || m > 12 || d < 1 || d > .days_in_month(y, m)) return(NULL)
  h <- if (p[7] == "") 0 else as.double(p[7])
  mi <- if (p[8] == "") 0 else as.double(p[8])
  sec <- if (p[10] == "") 0 else as.double(p[10])
  if (h > 23 || mi > 59 || sec > 59) return(NULL)
  us <- if (p[12] == "") 0 else .micros_up(p[12])
  c(.days_from_civil(y, m, d) * 86400 + h * 3600 + mi * 60 + sec, us)
}

# A frequency as --fmin and --fmax read it: list(hertz = whole hertz as digits,
# fraction = decimals without trailing zeros); NULL when malformed.
.parse_frequency <- function(s) {
  s <- sub("Hz$", "", s)
  scale <- c(k = 3, M = 6, G = 9)[substring(s, nchar(s))]
  if (!is.na(scale)) s <- substr(s, 1, nchar(s) - 1) else scale <- 0
  p <- regmatches(s, regexec("^([0-9]*)(\\.([0-9]*))?$", s))[[1]]
  if (length(p) == 0 || (p[2] == "" && p[4] == "")) return(NULL)
  digits <- paste0(p[2], p[4])
  point <- nchar(p[2]) + scale
  if (nchar(digits) < point) digits <- paste0(digits, strrep("0", point - nchar(digits)))
  hertz <- sub("^0+", "", substr(digits, 1, point))
  fraction <- sub("0+$", "", substring(digits, point + 1))
  # At most 10^18 Hz; digit strings of one length compare as their numbers.
  if (nchar(hertz) > 19 || (nchar(hertz) == 19 && (hertz > "1000000000000000000" || fraction != ""))) return(NULL)
  list(hertz = hertz, fraction = fraction)
}

.bad <- function(option, value, reason) stop(paste0(option, " ", .display(as.character(value)), reason), call. = FALSE)

.frequency <- function(option, value) {
  if (is.null(value)) return(NULL)
  if (is.numeric(value) && length(value) == 1 && is.finite(value) && value >= 0 && value <= 1e18) {
    value <- format(value, scientific = FALSE, digits = 15)
  }
  f <- if (is.character(value) && length(value) == 1) .parse_frequency(value) else NULL
  if (is.null(f)) .bad(option, value, ": give a frequency in hertz, with an optional k, M or G (2400000000, 2400M, 2.4G)")
  f
}

.time <- function(option, value) {
  if (is.null(value)) return(NULL)
  if (inherits(value, "POSIXt")) value <- as.numeric(as.POSIXct(value))
  if (is.numeric(value) && length(value) == 1 && is.finite(value) && value >= 0) {
    us <- round(value * 1e6)  # a double holds seconds only to a fraction of a microsecond
    return(c(us %/% 1e6, us %% 1e6))
  }
  t <- if (is.character(value) && length(value) == 1) .parse_time(value) else NULL
  if (is.null(t)) {
    .bad(option, value, ": give a UTC time as 2010-01-01T00:00:10Z (seconds, fraction and Z optional) or seconds since the epoch")
  }
  t
}

.numeric_order <- function(a, b) {  # -1, 0, 1 for digit strings without leading zeros
  if (nchar(a) != nchar(b)) return(sign(nchar(a) - nchar(b)))
  if (a == b) 0 else if (a < b) -1 else 1
}

# Opens path and reads its header: the connection, at the first record, and the fields.
.open_recording <- function(path) {
  if (!file.exists(path)) stop(paste0(.display(path), ": No such file or directory"), call. = FALSE)
  con <- file(path, "rb")
  head <- readBin(con, "raw", .header_size)
  refusal <- .refusal(path, head)
  if (!is.null(refusal)) {
    close(con)
    stop(refusal, call. = FALSE)
  }
  field <- function(at, size) .be(head[at + seq_len(size)])
  list(con = con, header = list(
    fileVersion = field(0, 4), deviceVersion = field(4, 2), frequencyOffsetKHz = field(6, 4),
    frequencyResHz = field(10, 4), binCount = field(14, 2), ampOffset = .signed32(field(16, 4)),
    ampRes = .signed32(field(20, 4))))
}

# The time stamps of the records (columns) of a raw matrix, in microseconds.
.times_us <- function(m) {
  w <- c(16777216, 65536, 256, 1)
  seconds <- colSums(matrix(as.double(m[1:4, , drop = FALSE]), 4) * w)
  micros <- colSums(matrix(as.double(m[5:8, , drop = FALSE]), 4) * w)
  seconds * 1e6 + micros
}

#' Reads a VLK recording, or the window of it that --fmin, --fmax, --from and --to keep.
read_vlk <- function(path, fmin = NULL, fmax = NULL, from = NULL, to = NULL, partial = FALSE) {
  lo <- .frequency("--fmin", fmin)
  hi <- .frequency("--fmax", fmax)
  if (!is.null(lo) && !is.null(hi)) {
    o <- .numeric_order(lo$hertz, hi$hertz)
    if (o > 0 || (o == 0 && lo$fraction > hi$fraction)) {
      stop(sprintf("--fmin %s is above --fmax %s", fmin, fmax), call. = FALSE)
    }
  }
  t0 <- .time("--from", from)
  t1 <- .time("--to", to)
  if (!is.null(t0) && !is.null(t1) && (t0[1] > t1[1] || (t0[1] == t1[1] && t0[2] >= t1[2]))) {
    stop(sprintf("--from %s is not before --to %s: the window keeps nothing", from, to), call. = FALSE)
  }

  opened <- .open_recording(path)
  con <- opened$con
  on.exit(close(con))
  h <- opened$header
  bins <- h$binCount
  record <- .time_stamp_size + bins
  texts <- vlk_amplitude_text(h$ampOffset, h$ampRes)
  table <- as.numeric(texts)

  frequencies <- h$frequencyOffsetKHz * 1000 + h$frequencyResHz * seq(0, length.out = bins)
  keep <- rep(TRUE, bins)
  hz <- function(f) if (f$hertz == "") 0 else as.double(f$hertz)
  if (!is.null(lo)) keep <- keep & frequencies >= hz(lo) + (lo$fraction != "")
  if (!is.null(hi)) keep <- keep & frequencies <= hz(hi)
  kept <- which(keep)
  # Microseconds: exact as doubles, since the epoch (seconds below 2^32).
  from_us <- if (is.null(t0)) -Inf else t0[1] * 1e6 + t0[2]
  to_us <- if (is.null(t1)) Inf else t1[1] * 1e6 + t1[2]
  # A band that keeps no bin keeps no sweep either: vlk2csv writes the heading only.
  none <- (!is.null(lo) && (lo$hertz != "" || lo$fraction != "") || !is.null(hi)) && length(kept) == 0

  # The records as the file holds them when it is opened (a pipe: until it ends),
  # a block at a time, so that only the window is held in memory.
  size <- file.size(path)
  left <- if (!is.na(size) && size >= .header_size) size - .header_size else Inf
  expected <- if (is.finite(left) && is.null(t0) && is.null(t1) && !none) left %/% record else NA_real_
  amplitudes <- if (!is.na(expected)) matrix(NA_real_, expected, length(kept)) else NULL
  blocks <- list()
  times <- list()
  filled <- 0
  n <- 0
  rest <- raw(0)
  block_records <- max(1, getOption("vlk.block_bytes", 2^25) %/% record)
  repeat {
    more <- if (left > 0) readBin(con, "raw", min(left, block_records * record)) else raw(0)
    if (!length(more)) break
    left <- left - length(more)
    bytes <- if (length(rest)) c(rest, more) else more
    k <- length(bytes) %/% record
    rest <- bytes[k * record + seq_len(length(bytes) - k * record)]
    if (k == 0) next
    m <- if (length(rest)) bytes[seq_len(k * record)] else bytes
    dim(m) <- c(record, k)
    t <- .times_us(m)
    rows <- if (none) integer(0) else which(t >= from_us & t < to_us)
    # Straight into the result when its size is known, else into a block of its own.
    into <- filled + seq_along(rows)
    if (is.null(amplitudes)) {
      block <- matrix(NA_real_, length(rows), length(kept))
      into <- seq_along(rows)
    }
    # A few bins at a time: transposing a block's bytes at once is several times slower.
    for (s in seq(1, by = 32, length.out = ceiling(length(kept) / 32))) {
      cols <- s:min(length(kept), s + 31)
      b <- if (length(rows) == k) m[.time_stamp_size + kept[cols], , drop = FALSE] else m[.time_stamp_size + kept[cols], rows, drop = FALSE]
      values <- table[as.integer(t(b)) + 1L]
      if (is.null(amplitudes)) block[into, cols] <- values else amplitudes[into, cols] <- values
    }
    if (is.null(amplitudes)) blocks[[length(blocks) + 1]] <- block
    times[[length(times) + 1]] <- t[rows]
    filled <- filled + length(rows)
    n <- n + k
  }
  if (!is.null(amplitudes) && filled < nrow(amplitudes)) {
    amplitudes <- amplitudes[seq_len(filled), , drop = FALSE]  # the file became shorter
  } else if (is.null(amplitudes)) {
    amplitudes <- if (length(blocks) == 1) blocks[[1]] else do.call(rbind, c(list(matrix(0, 0, length(kept))), blocks))
  }
  times_us <- unlist(times)
  if (is.null(times_us)) times_us <- numeric(0)
  cut <- length(rest)
  if (cut) warning(sprintf("%s: the last record is cut short (%.0f of %.0f bytes)", .display(path), cut, record), call. = FALSE)

  if (partial && cut >= .time_stamp_size && !none) {
    t <- .be(rest[1:4]) * 1e6 + .be(rest[5:8])
    arrived <- kept[kept <= cut - .time_stamp_size]
    if (length(arrived) && t >= from_us && t < to_us) {
      row <- rep(NA_real_, length(kept))
      row[seq_along(arrived)] <- table[as.integer(rest[.time_stamp_size + arrived]) + 1L]
      amplitudes <- rbind(amplitudes, row, deparse.level = 0)
      times_us <- c(times_us, t)
    }
  }
  colnames(amplitudes) <- format(frequencies[kept], scientific = FALSE, trim = TRUE)
  structure(c(list(file = path), h, list(
    sweeps = n, lastRecordCut = cut != 0, cutBytes = cut, recordSize = record,
    times = .POSIXct(times_us / 1e6, tz = "UTC"), times_us = times_us,
    frequencies = frequencies[kept], amplitudes = amplitudes, texts = texts)), class = "vlk")
}

.utc_text <- function(us) {
  paste0(format(.POSIXct(floor(us / 1e6), tz = "UTC"), "%Y-%m-%dT%H:%M:%S"), sprintf(".%06.0fZ", us %% 1e6))
}

# The breaks of the time axis as vlk2csv --info counts them: a step back
# (a stamp earlier than the one before it) or a gap, an interval longer than 5
# times the median of the first 4096 positive intervals (the lower median, at
# least 1 ms); without a positive interval there is no gap.
.timeline <- function(t) {
  steps <- diff(t)
  positive <- head(steps[steps > 0], 4096)
  threshold <- if (length(positive)) max(5 * sort(positive)[(length(positive) - 1) %/% 2 + 1], 1000) else NA_real_
  back <- steps[steps < 0]
  forward <- steps[steps >= 0]
  gaps <- if (is.na(threshold)) 0 else sum(steps > threshold)
  list(timeBreaks = gaps + length(back), gapThresholdUs = threshold,
       longestGapUs = if (length(forward)) max(forward) else NA_real_, stepsBack = length(back),
       largestStepBackUs = if (length(back)) -min(back) else NA_real_)
}

#' What vlk2csv --info prints, as a list under the same names; reads the header and every time stamp.
vlk_info <- function(path) {
  opened <- .open_recording(path)
  con <- opened$con
  on.exit(close(con))
  h <- opened$header
  bins <- h$binCount
  record <- .time_stamp_size + bins
  size <- file.size(path)
  n <- (size - .header_size) %/% record
  cut <- (size - .header_size) %% record
  time_at <- function(k) {
    seek(con, .header_size + k * record)
    b <- readBin(con, "raw", 8)
    .utc_text(.be(b[1:4]) * 1e6 + .be(b[5:8]))
  }
  # Every time stamp, a block of records at a time.
  stamps <- list()
  seek(con, .header_size)
  block_records <- max(1, 2^25 %/% record)
  left <- n
  while (left > 0) {
    k <- min(left, block_records)
    m <- readBin(con, "raw", k * record)
    dim(m) <- c(record, k)
    stamps[[length(stamps) + 1]] <- .times_us(m)
    left <- left - k
  }
  # The plain CSV: a cut record keeps its whole fields (seconds, microseconds, amplitudes).
  cut_fields <- if (cut < 4) 0 else if (cut < 8) 1 else cut - 6
  if (bins > 0) {
    lines <- 1 + n + (cut_fields > 0)
    columns <- bins + 2
  } else {
    fields <- 2 * n + cut_fields  # no record ends its line
    lines <- if (fields > 0) 2 else 1
    columns <- max(2, fields)
  }
  c(list(file = path), h, list(fileSize = size, sweeps = n,
       firstSweep = if (n > 0) time_at(0) else NA_character_,
       lastSweep = if (n > 0) time_at(n - 1) else NA_character_,
       lastRecordCut = cut != 0, cutBytes = cut, recordSize = record,
       csvLines = lines, csvColumns = columns, fitsSpreadsheet = lines <= 1048576 && columns <= 16384),
    .timeline(unlist(stamps)))
}

print.vlk <- function(x, ...) {
  cat(sprintf("VLK recording %s: %d sweeps x %d bins%s\n", x$file, nrow(x$amplitudes), ncol(x$amplitudes),
              if (x$lastRecordCut) sprintf(" (last record cut: %.0f of %.0f bytes)", x$cutBytes, x$recordSize) else ""))
  invisible(x)
}
