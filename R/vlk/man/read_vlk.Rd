\name{read_vlk}
\alias{read_vlk}
\alias{vlk_info}
\alias{vlk_amplitude_text}
\title{Read a VLK spectrum recording}
\description{
Reads a VLK recording, or the window of it that vlk2csv's \code{--fmin},
\code{--fmax}, \code{--from} and \code{--to} keep, with the CSV's values.
}
\usage{
read_vlk(path, fmin = NULL, fmax = NULL, from = NULL, to = NULL, partial = FALSE)
vlk_info(path)
vlk_amplitude_text(ampOffset, ampRes)
}
\arguments{
\item{path}{the recording.}
\item{fmin, fmax}{keep the bins whose frequency f has fmin <= f <= fmax: hertz, or a text as vlk2csv takes it (\code{"2.4G"}).}
\item{from, to}{keep the sweeps whose time t has from <= t < to: POSIXct, seconds since the epoch, or a text as vlk2csv takes it (\code{"2010-01-01T12:00Z"}).}
\item{partial}{also the last record when the file ends inside it (as the CSV's last line; NA for the bins that did not arrive).}
\item{ampOffset, ampRes}{a recording's amplitude scale, in thousandths.}
}
\value{
A list of class \code{vlk}: the header fields (as \code{vlk2csv --info} names
them), \code{sweeps}, \code{lastRecordCut}, \code{cutBytes}, \code{times}
(POSIXct, UTC), \code{times_us} (microseconds since the epoch, exact),
\code{frequencies} (Hz, exact), \code{amplitudes} (sweeps x bins, each the value
of the CSV's text of that cell) and \code{texts} (the 256 cell texts).
A last record cut short gives a warning naming the file and its bytes.
}
\examples{
\dontrun{
r <- read_vlk("run1.vlk", fmin = "2.4G", fmax = "2.42G",
              from = "2010-01-01T12:00Z", to = "2010-01-01T13:00Z")
image(r$times, r$frequencies, r$amplitudes)
}
}
