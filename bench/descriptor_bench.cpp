#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "zclient/core/descriptor.h"
#include "zclient/core/recording_target.h"

namespace {

using zclient::core::applyDescriptor;
using zclient::core::CaptionMatcher;
using zclient::core::RecordingTarget;

// A descriptor of the given number of lines in the mix a large server would
// send: a new menu every eight lines (so the bar grows with the input and the
// caption lookup is exercised), some menus selected again under another case
// and marker, items with every field, the odd separator and unknown key.
std::string makeDescriptor(std::size_t lines) {
    std::string data;
    data.reserve(lines * 64);
    std::size_t menus = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 8) {
            case 0:
                data += "Menu=Oyun Salonu " + std::to_string(menus++) + "\n";
                break;
            case 1:
            case 4:
                data += "MenuItem=Masa " + n + ",Action=http://www.zelvan.com/masa.php?id=" + n +
                        ",Target=BLANK,Width=640,Height=$1E0\n";
                break;
            case 2:
                data += "MenuItem=Kurallar " + n + "\nAction=http://www.zelvan.com/k/" + n + "\n";
                ++i;  // two lines: the next case is 4
                break;
            case 5:
                // An earlier menu again, written another way.
                data += "Menu=oyun &SALONU " + std::to_string(menus / 2) + ",MenuItem=-\n";
                break;
            case 6:
                data += "MenuItem=Sohbet " + n + ",Target=SELF,Action=http://www.zelvan.com/s\r\n";
                break;
            default:
                data += "Bilinmeyen=" + n + ",Width=" + n + "\n";
                break;
        }
    }
    data += "StartURL=http://www.zelvan.com/\nAppWidth=1024,AppHeight=768\n";
    return data;
}

void BM_ApplyDescriptor(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::string data = makeDescriptor(lines);
    const CaptionMatcher matcher;
    std::size_t menus = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = RecordingTarget::withBuiltInMenu();
        target.setLogging(false);
        state.ResumeTiming();
        auto result = applyDescriptor(data, target, matcher);
        if (!result.ok()) state.SkipWithError("descriptor failed");
        menus = target.menus().size();
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        {
            const RecordingTarget discard = std::move(target);  // freed outside the timing
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
    state.counters["ns_per_line"] = benchmark::Counter(
        static_cast<double>(lines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["menus"] = static_cast<double>(menus);
    state.counters["bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_ApplyDescriptor)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
