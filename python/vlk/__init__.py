"""VLK spectrum recordings in numpy, exactly as vlk2csv converts them.

    rec = vlk.open("run1.vlk")
    rec.times, rec.frequencies, rec.raw        # datetime64[us], int64 Hz, uint8 sweeps x bins (a map)
    rec.amplitudes(fmin="2.4G", fmax="2.42G")  # float64, the CSV's values
"""

from ._recording import Recording, VlkError, VlkWarning, Window, open

__all__ = ["open", "Recording", "Window", "VlkError", "VlkWarning"]
__version__ = "1.0.0.1"
