/*
 * Times loading and saving the settings file, with Qt's QSettings reading an INI of the same keys
 * as the yardstick. files() builds one SettingsFiles on first call and every benchmark reads from
 * it. It writes 10,000 keys (100 sections of 100) through rg_KorvaneNeiCunPeiZhiJiLei and again as
 * a plain INI, plus a separate file holding a single long value. The folder is removed when that
 * static object is destroyed at exit.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <fstream>

#include "settings/settings_file.h"
#include "util/text_codec.h"

namespace {

constexpr int kSections = 100;
constexpr int kKeysPerSection = 100;
// The long value grows until its length in 16-bit units times two reaches this, so it holds at
// least 2,621,440 units.
constexpr size_t kLongValueBytes = 5 * 1024 * 1024;

// One folder per run holding the same 10,000 keys as a settings file and as a QSettings INI file.
struct SettingsFiles {
    std::filesystem::path folder;
    WideText settingsPath;
    QString iniPath;
    WideText longValuePath;

    SettingsFiles() {
        // mkdtemp rewrites the six X's in place, so it needs this mutable copy; on failure the run
        // aborts, since no benchmark can work without the files.
        std::string pattern = (std::filesystem::temp_directory_path() / "quorella_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        settingsPath = FromUtf8((folder / "软件配置.ini").string());
        iniPath = QString::fromStdString((folder / "reference.ini").string());

        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.Load(settingsPath);
        std::ofstream ini(folder / "reference.ini", std::ios::binary);
        for (int s = 0; s < kSections; ++s) {
            const WideText section = u"section" + WideText::number(s);
            ini << "[section" << s << "]\n";
            for (int k = 0; k < kKeysPerSection; ++k) {
                // Key k of section s holds the number s * 100 + k, so section 3, key 7 holds "值
                // value 307" in both files.
                const WideText value = u"值 value " + WideText::number(s * kKeysPerSection + k);
                set.SetValue(section, u"key" + WideText::number(k), value);
                ini << "key" << k << "=" << ToUtf8(value) << "\n";
            }
        }
        set.Save();

        // One value of 5 MB as stored: a long article's text, its line breaks kept as U+001E.
        longValuePath = FromUtf8((folder / "long.ini").string());
        rg_KorvaneNeiCunPeiZhiJiLei longSet;
        longSet.Load(longValuePath);
        const WideText paragraph = u"春天的第一场雨落在城外的河上，the river runs on. \u001E";
        WideText value;
        while (value.size() * 2 < kLongValueBytes) value += paragraph;
        longSet.SetValue(u"开始创作", u"组合框创作要求.内容", value);
        longSet.Save();
    }
    ~SettingsFiles() { std::filesystem::remove_all(folder); }
};

// The function-local static is built on the first call only, and every later call shares the same
// files.
const SettingsFiles& files() {
    static const SettingsFiles f;
    return f;
}

void BM_SettingsLoad10000Keys(benchmark::State& state) {
    for (auto _ : state) {
        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.Load(files().settingsPath);
        benchmark::DoNotOptimize(set.Sections.count());
    }
}
BENCHMARK(BM_SettingsLoad10000Keys)->Unit(benchmark::kMillisecond);

void BM_SettingsLoadFiveMegabyteValue(benchmark::State& state) {
    for (auto _ : state) {
        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.Load(files().longValuePath);
        benchmark::DoNotOptimize(set.Sections.count());
    }
}
BENCHMARK(BM_SettingsLoadFiveMegabyteValue)->Unit(benchmark::kMillisecond);

void BM_SettingsSaveUnchanged(benchmark::State& state) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.Load(files().settingsPath);
    // Nothing changes after Load, so every round times Save on unchanged settings.
    for (auto _ : state) benchmark::DoNotOptimize(set.Save());
}
BENCHMARK(BM_SettingsSaveUnchanged)->Unit(benchmark::kMillisecond);

// One value changes before every save, so every save writes the file.
void BM_SettingsSaveChanged(benchmark::State& state) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.Load(files().settingsPath);
    int64_t round = 0;
    for (auto _ : state) {
        // ++round gives a new value each round (1, 2, 3…), so no save can find the settings
        // unchanged.
        set.SetValue(u"section0", u"key0", WideText::number(++round));
        benchmark::DoNotOptimize(set.Save());
    }
}
BENCHMARK(BM_SettingsSaveChanged)->Unit(benchmark::kMillisecond);

// Reference point: Qt reading an INI file with the same keys and touching every value.
void BM_QSettingsReadIni10000Keys(benchmark::State& state) {
    for (auto _ : state) {
        QSettings ini(files().iniPath, QSettings::IniFormat);
        int count = 0;
        // Calling value() on each key makes Qt produce every value, not just list the keys;
        // summing the non-empty ones keeps the reads from being dropped.
        for (const QString& key : ini.allKeys()) count += ini.value(key).toString().size() > 0;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_QSettingsReadIni10000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
