// What every benchmark prints, and how it ends: "name: value unit" per figure, then the figures it
// could not measure ("not measured: <names>"), then last "targets: met" or "targets: missed:
// <which>". A figure that could not be measured (a negative time, size or ratio, not a number, an
// infinity) fails the run: the exit status is 1. A target missed is a result, not a failure: the
// machines are shared.
//
// A short run ("--short" on the command line or LMV_BENCH_SHORT set in the environment) measures
// every figure on small inputs with few repetitions: it shows that each figure can still be
// measured; its values are not comparable with a full run's.
#pragma once

#include <QStringList>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

namespace detail {
inline std::vector<std::string> &notMeasured()
{
    static std::vector<std::string> names;
    return names;
}
} // namespace detail

// Takes "--short" out of the arguments (the benchmark reads the rest) and notes it in the
// environment, where the benchmark's child processes find it too.
inline void takeShortOption(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0)
            setenv("LMV_BENCH_SHORT", "1", 1);
        else
            argv[kept++] = argv[i];
    }
    if (argc > 0) {
        argc = kept;
        argv[argc] = nullptr;
    }
}

// The arguments are read from the process itself, so that constants set before main() see them.
inline bool shortRun()
{
    static const bool asked = [] {
        const char *value = std::getenv("LMV_BENCH_SHORT");
        if (value && *value && std::strcmp(value, "0") != 0)
            return true;
        std::FILE *file = std::fopen("/proc/self/cmdline", "rb");
        if (!file)
            return false;
        std::string arguments;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            arguments.append(chunk, n);
        std::fclose(file);
        return arguments.find(std::string("\0--short\0", 9)) != std::string::npos;
    }();
    return asked;
}

// `full` in a full run, `small` in a short one.
template <typename T>
T pick(T full, T small)
{
    return shortRun() ? small : full;
}

// A value that measures something: finite and, unless it is a difference (`signedValue`), not below zero.
inline bool measured(double value, bool signedValue = false)
{
    return std::isfinite(value) && (signedValue || value >= 0);
}

// `a` over `b` when both were measured and `b` is not zero; -1 (not measured) otherwise.
inline double ratio(double a, double b)
{
    return measured(a) && measured(b) && b > 0 ? a / b : -1;
}

// Notes a figure as not measured without printing it (a group that could not run at all).
inline void notMeasured(const std::string &name)
{
    detail::notMeasured().push_back(name);
}

// Notes the figure as not measured when its value does not measure anything.
inline void check(const std::string &name, double value, bool signedValue = false)
{
    if (!measured(value, signedValue))
        notMeasured(name);
}

namespace detail {
inline void print(const char *name, double value, int decimals, const char *unitFormat, va_list args)
{
    char unit[512] = "";
    if (unitFormat)
        std::vsnprintf(unit, sizeof unit, unitFormat, args);
    std::printf("%s: %.*f%s%s\n", name, decimals, value, *unit ? " " : "", unit);
    std::fflush(stdout);
}
} // namespace detail

// Prints "name: value unit" with `decimals` decimals; the unit is a printf format (it may carry a
// note such as the target: "ms (target < %.0f ms)"). A value below zero, not a number or infinite
// is noted as not measured.
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
inline void figure(const char *name, double value, int decimals, const char *unitFormat, ...)
{
    va_list args;
    va_start(args, unitFormat);
    detail::print(name, value, decimals, unitFormat, args);
    va_end(args);
    check(name, value);
}

// As figure(), for a difference, which may fall below zero: only a value that is not a number or
// infinite is not measured.
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
inline void difference(const char *name, double value, int decimals, const char *unitFormat, ...)
{
    va_list args;
    va_start(args, unitFormat);
    detail::print(name, value, decimals, unitFormat, args);
    va_end(args);
    check(name, value, true);
}

// Prints the figures not measured, if any, then the last line with the targets missed (`missed`,
// joined with ", "); the exit status of the benchmark: 1 when a figure was not measured, else 0.
inline int finish(const std::vector<std::string> &missed)
{
    const auto join = [](const std::vector<std::string> &names) {
        std::string all;
        for (const std::string &n : names)
            all += (all.empty() ? "" : ", ") + n;
        return all;
    };
    const std::vector<std::string> &absent = detail::notMeasured();
    if (!absent.empty())
        std::printf("not measured: %s\n", join(absent).c_str());
    if (missed.empty())
        std::printf("targets: met\n");
    else
        std::printf("targets: missed: %s\n", join(missed).c_str());
    std::fflush(stdout);
    return absent.empty() ? 0 : 1;
}

inline int finish(const QStringList &missed)
{
    std::vector<std::string> names;
    for (const QString &m : missed)
        names.push_back(m.toStdString());
    return finish(names);
}

} // namespace bench
