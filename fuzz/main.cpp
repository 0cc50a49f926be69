// Our own driver of a fuzz target: mutates the target's corpus from a fixed random start for a
// number of inputs, each under a time limit. A crash, a failed check or an input over the limit
// leaves the input in a file and ends the run with a non-zero status.
//
//   fuzz_x [--runs N] [--start N] [--time-limit-ms N] [--max-len N]   a pass of N inputs
//   fuzz_x --write-corpus DIR                                         the corpus, for libFuzzer
//   fuzz_x FILE...                                                    each file once (a replay)

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/driver.h"

#ifdef DULO_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The input being run, for the crash report; written before each run.
const std::string* gInput = nullptr;
char gArtifact[512] = "fuzz-failed-input";

// Only async-signal-safe calls: this runs from a signal handler or the sanitizers' death hook.
void keepInput() {
    if (!gInput) {
        return;
    }
    const int fd = ::open(gArtifact, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        const char* p = gInput->data();
        size_t left = gInput->size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n <= 0) {
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        ::close(fd);
    }
    const char note[] = "fuzz: the failing input is in ";
    (void)!::write(2, note, sizeof note - 1);
    (void)!::write(2, gArtifact, std::strlen(gArtifact));
    (void)!::write(2, "\n", 1);
}

void onSignal(int sig) {
    keepInput();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void catchCrashes() {
#ifdef DULO_SANITIZED
    // The sanitizers own the fatal signals and report first; then they call this. A failed
    // check aborts, which they leave alone.
    __sanitizer_set_death_callback(keepInput);
    ::signal(SIGABRT, onSignal);
#else
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) {
        ::signal(sig, onSignal);
    }
#endif
}

// Ends the process when one input runs longer than the limit: a hang is a fault too.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::milliseconds limit)
        : limit_(limit), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void begin(long index) {
        const std::lock_guard lock(mutex_);
        index_ = index;
        started_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    void end() {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }

  private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            wake_.wait_for(lock, limit_ / 10);
            if (running_ && std::chrono::steady_clock::now() - started_ > limit_) {
                std::fprintf(stderr, "fuzz: input #%ld ran longer than %lld ms\n", index_,
                             static_cast<long long>(limit_.count()));
                keepInput();
                std::_Exit(3);
            }
        }
    }

    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool running_ = false;
    long index_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

// Byte-level and word-level changes, all drawn from one generator.
class Mutator {
  public:
    Mutator(std::mt19937_64& random, std::vector<std::string> words, size_t maxLen)
        : random_(random), words_(std::move(words)), maxLen_(maxLen) {}

    void mutate(std::string& s, const std::vector<std::string>& corpus) {
        const int changes = 1 + static_cast<int>(below(4));
        for (int i = 0; i < changes; ++i) {
            once(s, corpus);
        }
        if (s.size() > maxLen_) {
            s.resize(maxLen_);
        }
    }

  private:
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }

    void once(std::string& s, const std::vector<std::string>& corpus) {
        static const char* const kNumbers[] = {
            "0",      "-1",  "1",   "2147483647", "-2147483648", "9007199254740993",    "1e308",
            "1e-320", "nan", "inf", "-0",         "0.5",         "99999999999999999999"};
        const size_t at = below(s.size() + 1);
        switch (below(9)) {
            case 0:  // flip a bit
                if (!s.empty()) {
                    s[below(s.size())] ^= static_cast<char>(1u << below(8));
                }
                break;
            case 1:  // a random byte in
                s.insert(at, 1, static_cast<char>(below(256)));
                break;
            case 2: {  // a stretch out
                const size_t n = std::min(s.size() - std::min(at, s.size()), 1 + below(8));
                s.erase(std::min(at, s.size()), n);
                break;
            }
            case 3: {  // a stretch repeated
                if (s.empty()) {
                    break;
                }
                const size_t from = below(s.size());
                const size_t n = 1 + below(std::min<size_t>(s.size() - from, 32));
                s.insert(at, s.substr(from, n));
                break;
            }
            case 4:
            case 5:  // a word in
                if (!words_.empty()) {
                    s.insert(at, words_[below(words_.size())]);
                }
                break;
            case 6: {  // a word over a stretch
                if (!words_.empty() && !s.empty()) {
                    const size_t from = below(s.size());
                    s.replace(from, 1 + below(std::min<size_t>(s.size() - from, 8)),
                              words_[below(words_.size())]);
                }
                break;
            }
            case 7:  // a number that sits at an edge
                s.insert(at, kNumbers[below(std::size(kNumbers))]);
                break;
            default: {  // half of another input
                const std::string& other = corpus[below(corpus.size())];
                s = s.substr(0, at) + other.substr(below(other.size() + 1));
                break;
            }
        }
    }

    std::mt19937_64& random_;
    std::vector<std::string> words_;
    size_t maxLen_;
};

struct Options {
    long runs = 2000;
    unsigned long long start = 1;
    long timeLimitMs = 5000;
    size_t maxLen = 4096;
    std::string corpusOut;
    std::vector<std::string> files;
};

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](long long* out) {
            if (i + 1 >= argc) {
                return false;
            }
            char* end = nullptr;
            *out = std::strtoll(argv[++i], &end, 10);
            return end && *end == '\0' && *out >= 0;
        };
        long long n = 0;
        if (a == "--runs" && number(&n)) {
            o->runs = static_cast<long>(n);
        } else if (a == "--start" && number(&n)) {
            o->start = static_cast<unsigned long long>(n);
        } else if (a == "--time-limit-ms" && number(&n) && n > 0) {
            o->timeLimitMs = static_cast<long>(n);
        } else if (a == "--max-len" && number(&n) && n > 0) {
            o->maxLen = static_cast<size_t>(n);
        } else if (a == "--write-corpus" && i + 1 < argc) {
            o->corpusOut = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            o->files.push_back(a);
        } else {
            return false;
        }
    }
    return true;
}

int runOne(const std::string& input) {
    gInput = &input;
    const int r =
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    gInput = nullptr;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--start N] [--time-limit-ms N] [--max-len N] | "
                     "--write-corpus DIR | FILE...\n",
                     argv[0]);
        return 2;
    }
    const std::string name = std::string(argv[0]).substr(std::string(argv[0]).rfind('/') + 1);
    std::snprintf(gArtifact, sizeof gArtifact, "%s-failed-input", name.c_str());
    if (const char* dir = std::getenv("DULO_FUZZ_ARTIFACTS")) {
        std::snprintf(gArtifact, sizeof gArtifact, "%s/%s-failed-input", dir, name.c_str());
    }
    (void)LLVMFuzzerInitialize(&argc, &argv);
    const std::vector<std::string> corpus = dulo::fuzz::corpus();

    if (!o.corpusOut.empty()) {
        for (size_t i = 0; i < corpus.size(); ++i) {
            std::ofstream(o.corpusOut + "/" + name + "-" + std::to_string(i), std::ios::binary)
                << corpus[i];
        }
        return 0;
    }
    catchCrashes();
    Watchdog watchdog{std::chrono::milliseconds(o.timeLimitMs)};
    if (!o.files.empty()) {
        long index = 0;
        for (const std::string& f : o.files) {
            std::ifstream in(f, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), f.c_str());
                return 2;
            }
            const std::string input{std::istreambuf_iterator<char>(in), {}};
            watchdog.begin(index++);
            (void)runOne(input);
            watchdog.end();
        }
        std::printf("%s: %zu inputs replayed\n", name.c_str(), o.files.size());
        return 0;
    }

    std::mt19937_64 random(o.start);
    Mutator mutator(random, dulo::fuzz::dictionary(), o.maxLen);
    // Inputs that ran cleanly join the pool now and then, so changes pile up over a pass.
    std::vector<std::string> pool = corpus;
    const size_t kPoolLimit = corpus.size() + 256;
    for (long i = 0; i < o.runs; ++i) {
        std::string input;
        if (i < static_cast<long>(corpus.size())) {
            input = corpus[static_cast<size_t>(i)];
        } else {
            input = pool[random() % pool.size()];
            mutator.mutate(input, pool);
        }
        watchdog.begin(i);
        (void)runOne(input);
        watchdog.end();
        if (i >= static_cast<long>(corpus.size()) && random() % 8 == 0) {
            if (pool.size() < kPoolLimit) {
                pool.push_back(std::move(input));
            } else {
                pool[corpus.size() + random() % (pool.size() - corpus.size())] = std::move(input);
            }
        }
    }
    std::printf("%s: %ld inputs from fixed start %llu, no fault\n", name.c_str(), o.runs, o.start);
    return 0;
}
