#include "sine_table.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "spkit.h"

namespace {

// Tables replaced by longer ones stay here until the process ends: another
// thread may still be reading one after it left the lock.
struct SineTables {
  std::mutex mutex;
  double* current = nullptr;
  int size = 0;
  std::vector<double*> retired;
  ~SineTables() {
    for (double* t : retired) std::free(t);
    std::free(current);
  }
};

SineTables& tables() {
  static SineTables instance;
  return instance;
}

}  // namespace

SineTableView acquireSineTable(int m) {
  SineTables& t = tables();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (t.current == nullptr || t.size < m) {
    const int n = m;
    const int count = n - n / 4 + 1;
    double* table = dgetmem(count);
    const double step = 2.0 * M_PI / n;
    for (int i = 0; i < count; ++i) table[i] = std::sin(step * i);
    table[n / 2] = 0.0;
    if (t.current != nullptr) t.retired.push_back(t.current);
    t.current = table;
    t.size = n;
  }
  return SineTableView{t.current, t.size};
}
