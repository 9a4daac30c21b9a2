# vlk2csv's workbooks read by R's readxl (r-cran-readxl), a reader of its own:
# every sheet of a workbook against the CSV of the same table, the numbers
# equal, the dates to the millisecond, the microseconds exact.
# Usage: Rscript check_workbook_readxl.R VLK2CSV VLKGEN WORK_DIR
suppressMessages(library(readxl))
args <- commandArgs(trailingOnly = TRUE)
vlk2csv <- args[1]; vlkgen <- args[2]; work <- args[3]
unlink(work, recursive = TRUE); dir.create(work, recursive = TRUE); setwd(work)
run <- function(program, ...) stopifnot(system2(program, c(...), stdout = FALSE, stderr = FALSE) == 0)
run(vlkgen, "--bins", "30", "--sweeps", "40", "--interval-us", "123457", "--amp-step", "333", "--amp-offset", "-100001", "rec.vlk")
failures <- 0
for (time in c("raw", "iso")) {
  run(vlk2csv, "-q", "rec.vlk", "-o", "t.csv", "--time", time)
  run(vlk2csv, "-q", "rec.vlk", "-o", "t.xlsx", "--time", time, "--split-rows", "15")
  csv <- read.csv("t.csv", check.names = FALSE, colClasses = "character")
  sheets <- excel_sheets("t.xlsx")
  book <- do.call(rbind, lapply(sheets, function(s) as.data.frame(read_excel("t.xlsx", sheet = s))))
  if (!identical(sheets, c("Lines 1-15", "Lines 16-30", "Lines 31-40"))) {
    cat("FAILED:", time, "sheets", sheets, "\n"); failures <- failures + 1
  }
  if (time == "raw") {
    seconds <- as.numeric(csv[[1]]); micros <- as.numeric(csv[[2]]); cells <- csv[-(1:2)]; skip <- 3
  } else {
    moment <- as.POSIXct(substr(csv[[1]], 1, 19), format = "%Y-%m-%dT%H:%M:%S", tz = "UTC")
    seconds <- as.numeric(moment); micros <- as.numeric(substr(csv[[1]], 21, 26)); cells <- csv[-1]; skip <- 2
  }
  shown <- round(as.numeric(book[[1]]) * 1000)
  if (!all(shown == seconds * 1000 + micros %/% 1000)) { cat("FAILED:", time, "dates\n"); failures <- failures + 1 }
  exact <- if (time == "raw") book[[3]] else book[[2]]
  if (!all(exact == micros)) { cat("FAILED:", time, "microseconds\n"); failures <- failures + 1 }
  values <- as.matrix(book[-(1:skip)])
  if (!all(values == matrix(as.numeric(as.matrix(cells)), nrow(values)))) {
    cat("FAILED:", time, "cells\n"); failures <- failures + 1
  }
  if (!identical(names(book)[-(1:skip)], names(cells))) { cat("FAILED:", time, "headings\n"); failures <- failures + 1 }
}
if (failures > 0) quit(status = 1)
cat("readxl reads every cell of every sheet as the CSV\n")
