#pragma once
// The figures every benchmark takes: the median of its rounds and CPU seconds from rusage.
#include <sys/resource.h>

#include <algorithm>
#include <vector>

// The middle of the rounds (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// User and system time of `usage`, in seconds.
inline double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The same for RUSAGE_SELF or RUSAGE_CHILDREN.
inline double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return CpuSeconds(usage);
}
