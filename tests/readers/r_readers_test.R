# The R reader against vlk2csv: R CMD INSTALL of R/vlk into a temporary
# library, then every case of cases.tsv read both ways, cell for cell, the
# refusals with vlk2csv's reasons, a recording that grows, vlk_info as --info.
#   Rscript r_readers_test.R CASES_DIR PACKAGE_DIR VLK2CSV
args <- commandArgs(trailingOnly = TRUE)
cases_dir <- args[1]
library_dir <- tempfile("vlk-lib")
dir.create(library_dir)
install.packages(args[2], repos = NULL, type = "source", lib = library_dir, quiet = TRUE)
library(vlk, lib.loc = library_dir)

failures <- 0
check <- function(ok, what) {
  if (!isTRUE(ok)) {
    failures <<- failures + 1
    cat("FAILED:", what, "\n")
  }
}

# Headings, times in microseconds and cells of vlk2csv's CSV; a line cut short
# (the last, with no line end) filled up with NA.
parse_csv <- function(path) {
  text <- rawToChar(readBin(path, "raw", file.size(path)))
  lines <- strsplit(text, "\r\n", fixed = TRUE)[[1]]
  heading <- strsplit(lines[1], ",", fixed = TRUE)[[1]]
  bins <- length(heading) - 2
  rows <- lapply(lines[-1], function(l) strsplit(l, ",", fixed = TRUE)[[1]])
  times <- vapply(rows, function(r) as.numeric(r[1]) * 1e6 + as.numeric(r[2]), 0)
  cells <- matrix(NA_real_, length(rows), bins)
  for (i in seq_along(rows)) {
    v <- as.numeric(rows[[i]][-(1:2)])
    if (length(v)) cells[i, seq_along(v)] <- v
  }
  list(frequencies = as.numeric(heading[-(1:2)]), times = times, cells = cells)
}

opt <- function(v) if (v == "") NULL else v
cases <- strsplit(readLines(file.path(cases_dir, "cases.tsv"), encoding = "UTF-8"), "\t", fixed = TRUE)
compared <- 0
# Once as they come, then the recordings whose records end where a block does not
# (blocks of 1000 bytes: records cut across blocks, a cut record after them).
blocks <- Filter(function(c) grepl("cut-inside|cut-in-time|clock|huge|all-bytes-1", c[1]), cases)
for (c in c(cases, lapply(blocks, function(c) c(c, "blocks")))) {
  options(vlk.block_bytes = if (length(c) == 8) 1000 else NULL)
  what <- sprintf("%s %s%s", basename(c[1]), paste(c[2:5], collapse = "|"), if (length(c) == 8) " in blocks" else "")
  read <- function(partial) {
    tryCatch(suppressWarnings(read_vlk(c[1], fmin = opt(c[2]), fmax = opt(c[3]), from = opt(c[4]), to = opt(c[5]),
                                       partial = partial)),
             error = function(e) conditionMessage(e))
  }
  r <- read(TRUE)
  if (c[6] != "csv") {
    check(identical(r, c[7]), paste(what, "refused with", if (is.character(r)) r else "nothing"))
    next
  }
  e <- parse_csv(c[7])
  check(identical(r$frequencies, e$frequencies), paste(what, "frequencies"))
  check(identical(r$times_us, e$times), paste(what, "times"))
  # A POSIXct holds every microsecond up to 2^32 s (2106); only microseconds of a million or more pass it.
  below <- e$times < 2^32 * 1e6
  check(identical(round(as.numeric(r$times[below]) * 1e6), e$times[below]), paste(what, "POSIXct to the microsecond"))
  check(identical(unname(r$amplitudes), e$cells), paste(what, "amplitudes"))
  whole <- read(FALSE)
  k <- length(whole$times_us)
  check(k == length(e$times) || (k == length(e$times) - 1 && r$lastRecordCut), paste(what, "whole sweeps"))
  check(identical(unname(whole$amplitudes), e$cells[seq_len(k), , drop = FALSE]), paste(what, "whole amplitudes"))
  compared <- compared + 1
}
options(vlk.block_bytes = NULL)
check(compared > 100, "cases compared")

# A recording that grows: read again, it has the new sweeps.
path <- tempfile(fileext = ".vlk")
header <- as.raw(c(0, 0, 0, 3, 0, 1, 0, 0x24, 0x9F, 0, 0, 1, 0x86, 0xA0, 0, 2,
                   0xFF, 0xFE, 0x2B, 0x40, 0, 0, 1, 0xF4, rep(0, 10)))
sweep <- function(k) as.raw(c(0x4B, 0x3D, 0x3B, k, 0, 0, 0, 0, k, 2 * k))
writeBin(c(header, sweep(0), sweep(1)), path)
check(nrow(read_vlk(path)$amplitudes) == 2, "before growing")
con <- file(path, "ab"); writeBin(c(sweep(2), sweep(3)[1:9]), con); close(con)
g <- withCallingHandlers(read_vlk(path), warning = function(w) {
  check(identical(conditionMessage(w), paste0(path, ": the last record is cut short (9 of 10 bytes)")), "the cut record's warning")
  invokeRestart("muffleWarning")
})
check(identical(unname(g$amplitudes[3, ]), c(-119, -118)) && g$cutBytes == 9, "grown, cut")
con <- file(path, "ab"); writeBin(sweep(3)[10], con); close(con)
check(nrow(read_vlk(path)$amplitudes) == 4 && !read_vlk(path)$lastRecordCut, "grown, whole")
check(identical(tryCatch(read_vlk(file.path(cases_dir, "nothing.vlk")), error = conditionMessage),
                paste0(file.path(cases_dir, "nothing.vlk"), ": No such file or directory")), "missing file")
check(identical(format(read_vlk(file.path(cases_dir, "all-bytes-0.vlk"))$times[3], "%Y-%m-%d %H:%M:%OS6", tz = "UTC"),
                "2010-01-01 00:00:01.999999"), "POSIXct keeps the microseconds")

# Numbers and POSIXct keep what the texts keep.
clock <- file.path(cases_dir, "clock-back.vlk")
by_text <- read_vlk(clock, fmin = "2.401G", fmax = "2402.5M", from = "2010-01-01T00:00:00.5Z", to = "1262304003.25")
by_value <- read_vlk(clock, fmin = 2401000000, fmax = 2402500000,
                     from = as.POSIXct("2010-01-01 00:00:00.5", tz = "UTC"), to = 1262304003.25)
check(identical(by_text$times_us, by_value$times_us) && identical(by_text$frequencies, by_value$frequencies) &&
      length(by_text$times_us) == 4, "windows of numbers and POSIXct")
check(identical(tryCatch(read_vlk(clock, fmin = -1), error = conditionMessage),
                "--fmin -1: give a frequency in hertz, with an optional k, M or G (2400000000, 2400M, 2.4G)"), "a negative band")

# vlk_info: the fields of vlk2csv --info, as the Python package's test holds them to it.
info_text <- function(i) {
  v <- function(x) if (is.logical(x)) (if (x) "yes" else "no") else if (is.na(x)) "none" else format(x, scientific = FALSE)
  cut <- if (i$lastRecordCut) sprintf("yes, %.0f of %.0f bytes", i$cutBytes, i$recordSize) else "no"
  keys <- c("fileVersion", "deviceVersion", "frequencyOffsetKHz", "frequencyResHz", "binCount", "ampOffset",
            "ampRes", "fileSize", "sweeps", "firstSweep", "lastSweep")
  c(paste0("file: ", i$file), paste0(keys, ": ", vapply(i[keys], v, "")), paste0("lastRecordCut: ", cut),
    paste0("csvLines: ", i$csvLines), paste0("csvColumns: ", i$csvColumns),
    paste0("fitsSpreadsheet: ", v(i$fitsSpreadsheet)),
    paste0(c("timeBreaks", "gapThresholdUs", "longestGapUs", "stepsBack", "largestStepBackUs"), ": ",
           vapply(i[c("timeBreaks", "gapThresholdUs", "longestGapUs", "stepsBack", "largestStepBackUs")], v, "")))
}
for (rec in unique(vapply(Filter(function(c) c[6] != "refused", cases), `[`, "", 1))) {
  expected <- system2(args[3], c("--info", shQuote(rec)), stdout = TRUE)
  check(identical(info_text(vlk_info(rec)), expected), paste("vlk_info", basename(rec)))
}

cat(sprintf("r_readers_test: %d cases compared, %d failures\n", compared, failures))
quit(status = if (failures) 1 else 0)
