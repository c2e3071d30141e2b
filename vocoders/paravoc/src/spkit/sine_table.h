// Process-wide sine table shared by fft and fftr.
#pragma once

struct SineTableView {
  const double* table;  // sin(2 pi i / size) for i = 0 .. size - size/4
  int size;             // length N the table was built for (>= the requested length)
};

// A table that serves transforms of length m (a power of two of at least 4),
// built or grown under the table mutex. The table handed out stays valid until
// the process ends, even when a longer transform replaces it meanwhile.
SineTableView acquireSineTable(int m);
