#include "georef/ParallelRead.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "georef/InOrderRead.h"
#include "georef/MotionOptions.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::georef {

namespace {

// 1.5 MiB of points: small beside the reader's own buffers, and enough
// work that handing chunks over costs next to nothing.
constexpr std::size_t kChunkPoints = std::size_t{1} << 15;
constexpr int kChunksPerWorker = 2;

// Whole lines of the scan's points that make one chunk of a worker's work.
std::int32_t linesPerChunk(const SplitScan& scan) {
    const std::size_t points =
        scan.options->chunkPoints > 0 ? scan.options->chunkPoints : kChunkPoints;
    const std::size_t lines = points / static_cast<std::size_t>(std::max(scan.pixels, 1));
    return static_cast<std::int32_t>(std::clamp<std::size_t>(
        lines, 1, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
}

// The chunks of `chunkLines` lines that the scan's lines (at least one) make.
std::int32_t chunkCount(const SplitScan& scan, std::int32_t chunkLines) {
    return (scan.lines - 1) / chunkLines + 1;
}

// A worker's reader and world, set up as the main ones were.
struct WorkerScan {
    std::unique_ptr<QNSLinebyline> reader;  // owns the world
    std::unique_ptr<WorldLineReader> lines;
};

// The main world's set-up, done to a worker's world without a word (the
// run's messages came from the main world already) and without reading the
// sensor position file: the world is bound from the main world's parse.
// False with what stopped it in `cause`.
bool setUp(const SplitScan& scan, WorkerScan& worker, std::string& cause) {
    worker.reader = qnworld::standin::readerOf(scan.files, cause);
    if (!worker.reader) return false;
    if (worker.reader->Lines() != scan.lines || worker.reader->Pixel() != scan.pixels) {
        cause = "its reader does not see the scan's lines and points";
        return false;
    }
    DynamicWorld* world = installDynamicWorld(worker.reader.get(), false, scan.sensors);
    if (world == nullptr) {
        cause = "the plug-in could not be installed on its reader";
        return false;
    }
    applyMotion(*world, scan.options->motion);
    worker.lines = std::make_unique<WorldLineReader>(*worker.reader, *world, scan.options->strict,
                                                     scan.sampleTime);
    // Its clock needs the first line's stamp, as the main one has it.
    if (worker.reader->CurrentLine() != 0) {
        cause = unreachableLine(scan.path, 0);
        return false;
    }
    return true;
}

// What an exception out of a worker's set-up or chunk says of its cause;
// empty when even that text finds no memory (the warning then says "not
// enough memory"). Never throws: a worker's failure must not end the run.
std::string causeOf(const std::exception_ptr& caught) noexcept {
    try {
        try {
            std::rethrow_exception(caught);
        } catch (const std::bad_alloc&) {
            return {};
        } catch (const std::system_error& e) {
            return e.code().message();
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "an unknown exception";
        }
    } catch (...) {
        return {};
    }
}

class SplitRead {
public:
    SplitRead(const SplitScan& scan, int workers)
        : scan_(scan),
          chunkLines_(linesPerChunk(scan)),
          chunks_(chunkCount(scan, chunkLines_)),
          workers_(workers),
          slots_(static_cast<std::size_t>(workers) * kChunksPerWorker) {
        threads_.reserve(static_cast<std::size_t>(workers));
        try {
            for (int i = 0; i < workers; ++i) {
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    ++live_;
                }
                threads_.emplace_back([this] { work(); });
            }
        } catch (...) {
            // Fewer workers, or none: the chunks left to nobody are read
            // on the calling thread.
            std::string cause = causeOf(std::current_exception());
            try {
                if (!cause.empty()) cause.insert(0, "a worker thread cannot start: ");
            } catch (...) {
                cause.clear();
            }
            const std::lock_guard<std::mutex> lock(mutex_);
            --live_;
            noteFailure(cause, workers - static_cast<int>(threads_.size()));
        }
    }
    SplitRead(const SplitRead&) = delete;
    SplitRead& operator=(const SplitRead&) = delete;
    ~SplitRead() { stopWorkers(); }

    bool run(WorldLineReader& main, LineOutput& output, LineTally& tally, std::string& error);

    // After a run that succeeded: the warning naming why some workers did
    // not take their share, or empty when all did.
    std::string fallbackWarning() const;

private:
    enum class State { eComputing, eDone, eFailed };
    struct Chunk {
        std::int32_t index = -1;  // the chunk the slot holds
        State state = State::eComputing;
        std::vector<WorldPoint> points;
        std::vector<std::size_t> lineEnds;  // into points, one per line
        LineTally tally;
    };

    std::int32_t firstLine(std::int32_t chunk) const { return chunk * chunkLines_; }
    std::int32_t endLine(std::int32_t chunk) const {
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(scan_.lines, std::int64_t{firstLine(chunk)} + chunkLines_));
    }
    Chunk& slot(std::int32_t chunk) {
        return slots_[static_cast<std::size_t>(chunk) % slots_.size()];
    }

    void work();
    bool compute(WorldLineReader& lines, std::int32_t chunk, Chunk& into, std::string& cause);
    void stopWorkers();
    // Records that `count` workers failed; the first cause is the one told.
    // Under mutex_. Never throws.
    void noteFailure(const std::string& cause, int count) noexcept;
    bool readOnAlone(WorldLineReader& main, std::int32_t from, LineOutput& output, LineTally& tally,
                     std::string& error);

    const SplitScan& scan_;
    const std::int32_t chunkLines_;
    const std::int32_t chunks_;
    const int workers_;
    std::vector<Chunk> slots_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable ready_;  // a chunk is done, or a worker left
    std::condition_variable room_;   // a slot came free, or the run stops
    std::int32_t claimed_ = 0;       // chunks handed to workers
    std::int32_t delivered_ = 0;     // chunks handed to the output
    int live_ = 0;                   // workers that may still claim chunks
    bool stop_ = false;
    int failed_ = 0;      // workers that could not start or go on
    std::string cause_;   // why the first of them failed
    bool alone_ = false;  // the calling thread read on from a chunk
};

void SplitRead::noteFailure(const std::string& cause, int count) noexcept {
    if (failed_ == 0) {
        try {
            cause_ = cause;
        } catch (...) {
            cause_.clear();
        }
    }
    failed_ += count;
}

void SplitRead::work() {
    WorkerScan worker;
    bool ready = false;
    std::string cause;
    try {
        ready = setUp(scan_, worker, cause);
    } catch (...) {
        // Out of memory, say: the chunks go to the others.
        cause = causeOf(std::current_exception());
    }
    bool failed = !ready;
    if (ready) {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            room_.wait(lock, [&] {
                return stop_ || claimed_ >= chunks_ ||
                       claimed_ < delivered_ + static_cast<std::int32_t>(slots_.size());
            });
            if (stop_ || claimed_ >= chunks_) break;
            const std::int32_t chunk = claimed_++;
            Chunk& into = slot(chunk);
            into.index = chunk;
            into.state = State::eComputing;
            lock.unlock();
            const bool done = compute(*worker.lines, chunk, into, cause);
            lock.lock();
            into.state = done ? State::eDone : State::eFailed;
            ready_.notify_one();
            if (!done) {
                failed = true;
                break;
            }
        }
    }
    // The world goes with its reader, on the thread that used them.
    worker.lines.reset();
    worker.reader.reset();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failed) noteFailure(cause, 1);
    --live_;
    ready_.notify_one();
}

bool SplitRead::compute(WorldLineReader& lines, std::int32_t chunk, Chunk& into,
                        std::string& cause) {
    into.points.clear();
    into.lineEnds.clear();
    into.tally = LineTally{};
    try {
        for (std::int32_t line = firstLine(chunk); line < endLine(chunk); ++line) {
            if (!lines.moveTo(line)) {
                cause = "its reader cannot move to line " + std::to_string(line);
                return false;
            }
            lines.readLine(into.points, into.tally);
            into.lineEnds.push_back(into.points.size());
        }
    } catch (...) {
        // The calling thread reads the chunk again, and meets the same
        // exception there if it is not this thread's alone.
        cause = causeOf(std::current_exception());
        return false;
    }
    return true;
}

void SplitRead::stopWorkers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

bool SplitRead::readOnAlone(WorldLineReader& main, std::int32_t from, LineOutput& output,
                            LineTally& tally, std::string& error) {
    stopWorkers();
    alone_ = true;
    // A worker that ran out of memory leaves its chunks' points behind:
    // the calling thread reads on with that memory given back.
    std::vector<Chunk>().swap(slots_);
    return walkTo(main, from - 1, scan_.path, error) &&
           readInOrder(main, from, scan_.lines, scan_.path, output, tally, error);
}

bool SplitRead::run(WorldLineReader& main, LineOutput& output, LineTally& tally,
                    std::string& error) {
    for (std::int32_t chunk = 0; chunk < chunks_; ++chunk) {
        Chunk& from = slot(chunk);
        bool alone = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] {
                return (from.index == chunk && from.state != State::eComputing) ||
                       (claimed_ <= chunk && live_ == 0);
            });
            alone = from.index != chunk || from.state == State::eFailed;
        }
        if (alone) return readOnAlone(main, firstLine(chunk), output, tally, error);
        std::size_t begin = 0;
        for (std::int32_t line = firstLine(chunk); line < endLine(chunk); ++line) {
            const std::size_t end =
                from.lineEnds[static_cast<std::size_t>(line - firstLine(chunk))];
            if (!output.take(line, from.points.data() + begin, end - begin, error)) {
                stopWorkers();
                // In order, the reader would have had to reach the line
                // first.
                std::string unreachable;
                if (!walkTo(main, line, scan_.path, unreachable)) error = unreachable;
                return false;
            }
            begin = end;
        }
        tally.merge(from.tally);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            from.index = -1;
            delivered_ = chunk + 1;
        }
        room_.notify_all();
    }
    stopWorkers();
    return true;
}

std::string SplitRead::fallbackWarning() const {
    if (failed_ == 0) return {};
    return scan_.path + ": " + std::to_string(failed_) + " of " + std::to_string(workers_) +
           " worker threads failed (" + (cause_.empty() ? "not enough memory" : cause_) + "); " +
           (alone_ ? "the calling thread read on alone" : "the others read their lines") +
           ", to the same cloud";
}

}  // namespace

int splitWorkers(const SplitScan& scan) {
    const GeorefOptions& options = *scan.options;
    if (options.threads <= 1 || scan.lines <= 0) return 0;
    const std::uint64_t points =
        static_cast<std::uint64_t>(scan.lines) * static_cast<std::uint64_t>(scan.pixels);
    int workers = options.threads - 1;
    if (options.threadsWhereWorthwhile) {
        if (points < kWorthwhileSplitPoints) return 0;
        const std::uint64_t copies =
            kSplitTimesBudget / std::max<std::uint64_t>(scan.trackSamples * kSampleTimeBytes, 1);
        workers =
            static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(workers), copies));
    }
    return std::min(workers, chunkCount(scan, linesPerChunk(scan)));
}

bool readSplit(const SplitScan& scan, int workers, WorldLineReader& main, LineOutput& output,
               LineTally& tally, std::vector<std::string>& warnings, std::string& error) {
    SplitRead read(scan, workers);
    if (!read.run(main, output, tally, error)) return false;
    if (std::string warning = read.fallbackWarning(); !warning.empty())
        warnings.push_back(std::move(warning));
    return true;
}

}  // namespace qnworld::georef
