// The sensor file reader's time per byte on the forms of input that cost it
// the most: as many nodes, attributes (each checked against those before it
// on its element) or nesting levels as the reader's limits let through,
// beside the plain samples a recorder writes. Each file is some 8 MB and is
// parsed from memory; "ns_per_byte" is the read's processor time over the
// file's size (shown with the unit "s", as the library shows an inverted
// rate).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "sensorfile/ParseSensorFile.h"

namespace {

constexpr std::size_t kBytes = 8u << 20;

std::string repeatTo(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

std::string attributes() {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    std::string out;
    for (std::size_t i = 0; i < 64; ++i) {
        out += ' ';
        out +=
            i < letters.size() ? letters.substr(i, 1) : "a" + letters.substr(i - letters.size(), 1);
        out += "=1";
    }
    return out;
}

std::string nested(int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "<a>";
    for (int i = 0; i < depth; ++i) out += "</a>";
    return out;
}

std::string sensorFile(const std::string& body, const std::string& samples = "") {
    return "<qn><sensors><sensor><sensor_id>PosXYZ</sensor_id><sensor_sync>time</sensor_sync>"
           "</sensor>" +
           body + "</sensors><datas><data id=\"PosXYZ\">" + samples + "</data></datas></qn>";
}

void parse(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        qnworld::sensorfile::Content content;
        const qnworld::sensorfile::Refusal refusal =
            qnworld::sensorfile::parse(bytes.data(), bytes.size(), content, nullptr, nullptr);
        if (refusal != qnworld::sensorfile::Refusal::eNone) {
            state.SkipWithError(qnworld::sensorfile::describe(refusal));
            return;
        }
        benchmark::DoNotOptimize(content);
    }
    state.counters["ns_per_byte"] = benchmark::Counter(
        static_cast<double>(bytes.size()) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void registerAll() {
    const std::string position =
        "<s><data_sync value=\"12.34\"/><data_x value=\"1.5\"/>"
        "<data_y value=\"-2.25\"/><data_z value=\"0.125\"/></s>\n";
    const struct {
        const char* name;
        std::string bytes;
    } forms[] = {
        {"plain_position_samples", sensorFile("", repeatTo(position, kBytes))},
        {"samples_read_as_a_document", sensorFile("", "<!---->" + repeatTo(position, kBytes))},
        {"empty_elements", sensorFile(repeatTo("<a/>", kBytes))},
        {"unknown_constructs", sensorFile(repeatTo("<>", kBytes))},
        {"texts_between_unknown_constructs", sensorFile(repeatTo("x<>", kBytes))},
        {"attributes_64_an_element", sensorFile(repeatTo("<a" + attributes() + "/>", kBytes))},
        {"nested_128_deep", sensorFile(repeatTo(nested(126), kBytes))},
        {"character_references", sensorFile("<a>" + repeatTo("&#65;", kBytes) + "</a>")},
        {"comments", sensorFile(repeatTo("<!---->", kBytes))},
    };
    for (const auto& form : forms) {
        benchmark::RegisterBenchmark(form.name, parse, form.bytes)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
