// Times What-if? over a tree grown on many records: opening (the first consult), answering every
// question "unknown" (each walk goes down every branch) and answering with values down one path.
// The session walks the tree's nodes, never the records, so none of it should grow with them.
//   bench_whatif [--records N] [--depth D] [--runs R]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchHelpers.h"
#include "BenchTrees.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "tests/support/EngineFixture.h"
#include "windows/whatif/CWhatIfSession.h"

namespace {
// Makes five columns from the fixed seed 7, so that runs of one build with the same record count
// work on the same data. The order of the draws matters: moving or adding one changes all values
// after it.
std::vector<kvtest::Column> columns(int records) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    kvtest::Column x{"x", 3, {}, {}}, n{"n", 2, {}, {}}, d{"d", 4, {}, {}},
        s{"s", 0, {"a", "b", "c", "d", "e", "f"}, {}};
    kvtest::Column cls{"class", 0, {"lo", "mid", "hi"}, {}};
    for (int r = 0; r < records; ++r) {
        const double xv = u(rng) * 100.0, nv = std::floor(u(rng) * 200.0),
                     dv = 36000.0 + std::floor(u(rng) * 3650.0), sv = std::floor(u(rng) * 6.0);
        // The date adds from 0 to just under 0.5. For instance x 40, d 37825, s "e" (4), n 100 and
        // a draw of 0.5 give 0.4 + 0.25 + 0.4 + 0 + 0.4 = 1.45, which is class 1, "mid".
        const double score = xv / 100.0 + (dv - 36000.0) / 7300.0 + (sv >= 3 ? 0.4 : 0.0) +
                             (nv > 120 ? 0.3 : 0.0) + 0.8 * u(rng);
        x.values.push_back(xv);
        n.values.push_back(nv);
        d.values.push_back(dv);
        s.values.push_back(sv);
        cls.values.push_back(score < 0.9 ? 0 : score < 1.5 ? 1 : 2);
    }
    return {x, n, d, s, cls};
}

// Answers every question the session asks until nothing is missing; the count of answers.
int answerAll(CWhatIfSession& session, bool unknown) {
    int answers = 0;
    // The bound ends the loop even if the session went on asking; at most 1000 answers are given.
    for (int guard = 0; guard < 1000; ++guard) {
        const int32_t asked = session.CurrentObject();
        // A negative object means that there is no question. A current object whose answer is
        // already given means that the walk has nothing left to ask.
        if (asked < 0 || session.Answers()[asked].given) break;
        if (session.IsSymbolic()) {
            // For symbolic objects "unknown" is choice 0 of the list, so a value needs choice 1 or
            // more.
            session.Choose(unknown ? 0 : 1);
        } else if (unknown) {
            session.SetUnknownChecked(true);
        } else if (session.IsDate()) {
            // The middle of the range, cut to a whole day: 36000 to 39649 gives 37824.5 and so
            // 37824.
            session.SetDateValue(std::floor((session.Minimum() + session.Maximum()) / 2));
        } else {
            // Numbers go in as text, as a user types them; a range of 0 to 199 gives "99".
            session.SetTyped(
                QString::number(std::floor((session.Minimum() + session.Maximum()) / 2)));
        }
        QString message;
        // A refused answer would be asked for again without end, so the loop stops here and
        // returns the count reached.
        if (!session.Set(&message)) {
            std::fprintf(stderr, "refused: %s\n", message.toLocal8Bit().constData());
            break;
        }
        ++answers;
    }
    return answers;
}
} // namespace

int main(int argc, char** argv) {
    int records = 1000000, depth = 40, runs = 5;
    // Options come in pairs of name and value; an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records"))
            records = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--depth"))
            depth = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
    }
    const std::string path = "/tmp/bench_whatif_" + std::to_string(getpid()) + ".vrd";
    kvtest::Base base(path, columns(records));
    if (!base.data) {
        std::fprintf(stderr, "cannot make the data base\n");
        return 1;
    }
    bench::GrownTree grown(base.data.get(), &base.error, 5, depth);
    KVIndMotor& motor = *grown.motor;
    KVIndTree& tree = *grown.tree;
    std::printf("records %d, nodes %ld, grown in %.2f s\n", records, bench::countNodes(&tree),
                grown.seconds);

    std::vector<double> open, unknowns, values;
    // Both counts are overwritten by each run, so the last run's are printed beside the median
    // times.
    int unknownAnswers = 0, valueAnswers = 0;
    for (int run = 0; run < runs; ++run) {
        // A new session for each run makes every Open() a first consult. Its construction lies
        // outside the clock.
        CWhatIfSession session(&tree, &motor, base.data.get());
        auto t = std::chrono::steady_clock::now();
        if (!session.Open()) {
            std::fprintf(stderr, "empty tree\n");
            return 1;
        }
        open.push_back(bench::seconds(t));
        t = std::chrono::steady_clock::now();
        unknownAnswers = answerAll(session, true);
        unknowns.push_back(bench::seconds(t));
        // Begins the questions again between the two clocks. answerAll stops at an answer already
        // given, so the second pass depends on this call to find open questions.
        session.Start();
        t = std::chrono::steady_clock::now();
        valueAnswers = answerAll(session, false);
        values.push_back(bench::seconds(t));
    }
    // The median keeps one slow run from shifting the result; the factor 1e3 turns seconds into
    // milliseconds.
    std::printf("open (first consult)        %.3f ms\n", bench::median(open) * 1e3);
    std::printf("every answer unknown: %3d answers in %.3f ms\n", unknownAnswers,
                bench::median(unknowns) * 1e3);
    std::printf("answers down one path: %3d answers in %.3f ms\n", valueAnswers,
                bench::median(values) * 1e3);
    std::printf("peak memory %ld MB\n", bench::peakMB());
    bench::dropOutput(path.c_str(), "whatif.vrd");
    return 0;
}
