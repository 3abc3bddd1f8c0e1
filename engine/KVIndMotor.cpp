#include "engine/KVIndMotor.h"

#include "attributes/KVIndScratch.h"
#include "attributes/_KVIndAttributeData.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "data/KVMessageTables.h"
#include "engine/KVIndExampleSet.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndOptionIds.h"
#include "engine/KVIndPartition.h"
#include "engine/KVIndTree.h"
#include "engine/KVIndWorkers.h"
#include "util/KVStrList.h"
#include "util/cstr.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {
const _KVErrMsg kMotorMessages[] = {
    {1, "Cannot get frequencies from database."},
    {2, "Cannot get records from database."},
    {3, "Sorry, no object adds more information to this tree, given the building options you have "
        "specified."},
    {4, "An error occured while reading Orevane data file:\ninvalid options."},
    {-1, "\n"},
};

// Appends the engine's text and, after it, what the data base said since `before` messages, as one
// message: the caller shows the marked first error alone, and it must say what failed.
void reportWithCause(KVError* error, const char* text, int32_t before) {
    if (!error) return;
    KVStrList& messages = error->getMessages();
    if (messages.getCount() < before) before = messages.getCount();
    cstr full(text);
    while (messages.getCount() > before) {
        full << "\r\n" << messages[before];
        messages.removeIndex(before);
    }
    if (error->getFatal() > before) error->setFatal(0);
    error->error(full.c());
}

bool stops(KVNodeCountCallback cb, void* user, long created) {
    return cb && cb(user, created) == 1;
}

bool sameDepth(const std::vector<KVIndNode*>& nodes, size_t first, size_t last) {
    for (size_t k = first + 1; k < last; ++k)
        if (nodes[k]->getDepth() != nodes[first]->getDepth()) return false;
    return true;
}

// Splits every object of the planned nodes on the threads, releasing each one's lists.
void splitPlans(KVIndWorkers& workers, KVIndNode* const* nodes,
                std::vector<KVIndNode::DevelopPlan>& plans) {
    // Tasks of consecutive (node, object) pieces, each about as many records as the others.
    struct Piece {
        size_t plan;
        long object;
        long records;
    };
    std::vector<Piece> pieces;
    long total = 0;
    for (size_t k = 0; k < plans.size(); ++k) {
        if (plans[k].leaf) continue;
        KVIndNode* node = nodes[k];
        // Waking touches the father: done here, before the tasks.
        if (node->isAsleep()) node->wakeUp();
        node->makePlannedChildren(plans[k]);
        const long records = long(node->getNumberOfExamples(0)) + 1;
        for (long j = 0; j < node->getNumberAttributeNode(); ++j)
            if (const _KVIndAttributeNode* stats = node->getAttributeNode(j)) {
                // An unordered object's split only makes its children: its records weigh
                // nothing in the balance of the tasks.
                const _KVIndAttributeData* column = stats->getColumn();
                const long weight = column && column->getType() == 0 ? 1 : records;
                pieces.push_back(Piece{k, j, weight});
                total += weight;
            }
        plans[k].split = true;
    }
    const long share = std::max(total / (4L * workers.getThreadCount()),
                                std::max(workers.getParallelRecords(), 1L));
    std::vector<size_t> starts{0};
    long sum = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        sum += pieces[i].records;
        if (sum >= share && i + 1 < pieces.size()) {
            starts.push_back(i + 1);
            sum = 0;
        }
    }
    starts.push_back(pieces.size());
    workers.run(long(starts.size()) - 1, [&](long t) {
        // A task splits the objects of a node one after the other: they share its branch map.
        KVIndSharedSplits shared(workers.scratch());
        for (size_t i = starts[size_t(t)]; i < starts[size_t(t) + 1]; ++i)
            nodes[pieces[i].plan]->splitPlanned(plans[pieces[i].plan], pieces[i].object);
    });
}

} // namespace

// Nodes evaluated ahead of the walk that evaluates them one by one, with what their statistics
// held before: a node the walk then does not evaluate (a stop, or a test that now answers
// otherwise) gets it back, so the tree is the one the walk alone grows.
class KVIndMotor::Ahead {
public:
    void save(KVIndNode* node) {
        std::vector<_KVIndAttributeNode::Evaluation>& saved = m_saved[node];
        saved.clear();
        for (long j = 0; j < node->getNumberAttributeNode(); ++j) {
            const _KVIndAttributeNode* stats = node->getAttributeNode(j);
            saved.push_back(stats ? stats->saveEvaluation() : _KVIndAttributeNode::Evaluation{});
        }
    }
    bool holds(KVIndNode* node) const { return m_saved.count(node) != 0; }
    // As settle, keeping what node held: a stop before the walk reaches node still puts it back.
    bool peek(KVIndNode* node, bool evaluates) const {
        auto it = m_saved.find(node);
        if (it == m_saved.end()) return false;
        if (!evaluates) restore(node, it->second);
        return evaluates;
    }
    // The walk has reached node: it keeps the evaluation when it evaluates there itself.
    // Answers whether it was kept.
    bool settle(KVIndNode* node, bool evaluates) {
        m_best.erase(node);
        auto it = m_saved.find(node);
        if (it == m_saved.end()) return false;
        if (!evaluates) restore(node, it->second);
        m_saved.erase(it);
        return evaluates;
    }
    // The walk stopped: nothing it has not reached was evaluated.
    void restoreAll() {
        for (auto& [node, saved] : m_saved)
            restore(node, saved);
        m_saved.clear();
        m_best.clear();
    }
    // The best object of a node as getBestAttribute(true) answered it just after the node was
    // evaluated ahead: nothing the walk does before it reaches the node changes the answer.
    void setBest(KVIndNode* node, long best) { m_best[node] = best; }
    // -2 when unknown.
    long bestOf(KVIndNode* node) const {
        auto it = m_best.find(node);
        return it == m_best.end() ? -2 : it->second;
    }

private:
    static void restore(KVIndNode* node,
                        const std::vector<_KVIndAttributeNode::Evaluation>& saved) {
        for (long j = 0; j < node->getNumberAttributeNode() && j < long(saved.size()); ++j)
            if (_KVIndAttributeNode* stats = node->getAttributeNode(j))
                stats->restoreEvaluation(saved[size_t(j)]);
    }

    std::unordered_map<KVIndNode*, std::vector<_KVIndAttributeNode::Evaluation>> m_saved;
    std::unordered_map<KVIndNode*, long> m_best;
};

const _KVErrMsg* KVIndMotor::_sArrayError = kMotorMessages;
static KVMessageTableRegistrar s_motorTable("KVIndMotor", &KVIndMotor::_sArrayError);

const _KVErrMsg* KVIndMotor::getArrayErrors() const {
    return _sArrayError;
}

KVIndMotor::KVIndMotor(KVDataBase* data, KVIndPreferences* options)
    : KVFailer(data ? data->getError() : nullptr), m_data(data), m_preferences(options),
      m_columns(16, 16), m_weights(16, 16), m_recordNumbers(16, 16),
      m_objectCount(data ? data->getAttCount() : 0), m_workers(std::make_unique<KVIndWorkers>()) {}

KVIndMotor::~KVIndMotor() {
    deleteColumns();
}

void KVIndMotor::deleteColumns() {
    for (int32_t i = 0; i < m_columns.getCount(); ++i)
        delete m_columns[i];
    m_columns.clear();
    m_columnCache = nullptr;
}

int32_t KVIndMotor::storageCode(int32_t type, double minValue, double maxValue) {
    switch (type) {
    case 0:
    case 1:
        return maxValue < 250 ? 2 : maxValue < 65000 ? 4 : 6;
    case 2:
        if (maxValue < 120 && minValue > -120) return 1;
        if (maxValue < 32000 && minValue > -32000) return 3;
        return 5;
    default:
        return 8;
    }
}

int KVIndMotor::initMotor(KVProgressCallback progress, void* user) {
    const int n = m_objectCount + 2;
    auto tell = [&](int percent) {
        if (progress) progress(percent, user);
    };
    const int32_t before = getError() ? getError()->getMessages().getCount() : 0;
    tell(0);
    tell(100 / n);
    deleteColumns();
    if (!m_data || m_data->getExamples(0, m_recordNumbers) != 0) {
        reportWithCause(getError(), getErrorMessage(2), before);
        return 2;
    }
    tell(200 / n);
    m_columnCache = nullptr;

    T_KVList<int32_t> codes(16, 16);
    std::vector<void*> lists(static_cast<size_t>(m_objectCount), nullptr);
    for (int32_t j = 0; j < m_objectCount; ++j) {
        int32_t code =
            storageCode(m_data->attributeType(j), m_data->minValue(j), m_data->maxValue(j));
        codes.push(code);
        lists[j] = _KVIndAttributeData::newValueList(code);
    }
    auto parallel = [this](long count, const std::function<void(long)>& task) {
        m_workers->run(count, task);
    };
    if (m_data->getValueLists(0, codes, lists.data(), &m_weights, parallel) != 0) {
        // The data base has reported why; a partial load must not be used.
        for (int32_t j = 0; j < m_objectCount; ++j)
            _KVIndAttributeData::deleteValueList(codes[j], lists[j]);
        m_weights.clear();
        m_recordNumbers.clear();
        reportWithCause(getError(), getErrorMessage(2), before);
        return 2;
    }
    // The columns are made on the threads. An ordered column whose order the data file holds
    // reads it; the others are sorted in parts on any threads, and one more task appends their
    // orders to the data file in object order as they come.
    enum Outcome { kDone, kUnsorted, kUnread };
    struct Made {
        _KVIndAttributeData* column = nullptr;
        Outcome outcome = kDone;
        int code = 0;
    };
    std::vector<Made> made(static_cast<size_t>(m_objectCount));
    std::vector<int32_t> toSort, others;
    for (int32_t j = 0; j < m_objectCount; ++j)
        (m_data->attributeType(j) != 0 && lists[size_t(j)] && !m_data->isOrderCached(j) ? toSort
                                                                                        : others)
            .push_back(j);
    KVDataBase::OrderBatch batch;
    batch.firstRecord = 0; // the columns hold indexes
    // The build needs the orders in memory only: they become durable while it starts.
    batch.behind = true;
    for (int32_t j : toSort)
        batch.orders.push_back({j});

    struct Sort {
        std::unique_ptr<KVDataBase::OrderJob> job;
        std::vector<uint64_t>* ties = nullptr; // the column's tie bits, which finish fills
        size_t partsLeft = 0;                  // given out and not yet sorted
        bool failed = false, finished = false;
    };
    std::vector<Sort> sorts(toSort.size());
    // A column to sort starts with its keys; then its parts; the other columns are made alone.
    enum Kind { kStart, kPart, kOther };
    struct Work {
        Kind kind;
        size_t index; // in toSort or others
        kvsort::Part part;
    };
    const int threads = m_workers->getThreadCount();
    // A column's work comes before the next one's, so that its order is written while the next
    // are sorted, and on one thread one sort's work arrays are held at a time. Among a column's
    // parts, on several threads the largest first (none is left alone with a large part at the
    // end); on one, the serial sort's order, which finishes what is in the cache.
    auto later = [&](const Work& x, const Work& y) {
        const size_t rx = x.kind == kOther ? toSort.size() + x.index : x.index;
        const size_t ry = y.kind == kOther ? toSort.size() + y.index : y.index;
        if (rx != ry) return rx > ry;
        if (threads > 1) return x.part.to - x.part.from < y.part.to - y.part.from;
        return x.part.from > y.part.from;
    };
    std::priority_queue<Work, std::vector<Work>, decltype(later)> queue(later);
    for (size_t k = 0; k < toSort.size(); ++k)
        queue.push({kStart, k, {}});
    for (size_t k = 0; k < others.size(); ++k)
        queue.push({kOther, k, {}});
    size_t unfinished = queue.size(); // work waiting or being done
    std::mutex mutex;
    std::condition_variable workChanged, sortEnded;
    std::exception_ptr thrown;
    batch.awaitOrder = [&](size_t k) {
        std::unique_lock<std::mutex> lock(mutex);
        sortEnded.wait(lock, [&] { return sorts[k].finished; });
    };
    // Parts this short are sorted whole by one thread: they fit in its core's cache.
    constexpr unsigned kMostPart = 1 << 16;

    // Looked at once for all the columns.
    const int unitWeights = _KVIndAttributeData::allUnitWeights(m_weights) ? 1 : 0;
    auto makeColumn = [&](int32_t j) {
        Made& m = made[size_t(j)];
        m.column = _KVIndAttributeData::create(m_data, j, m_data->attributeType(j), codes[j],
                                               &m_weights, &m_recordNumbers, &m_columnCache,
                                               lists[size_t(j)], true, unitWeights);
        return m.column ? m.column->orderLists() : _KVIndAttributeData::OrderLists{};
    };
    // Takes work until there is none left. A failure drops the column's order (nothing waits
    // for it in vain) and is passed on once all the work has ended.
    auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workChanged.wait(lock, [&] { return !queue.empty() || unfinished == 0; });
            if (queue.empty()) return;
            const Work w = queue.top();
            queue.pop();
            Sort* sort = w.kind == kOther ? nullptr : &sorts[w.index];
            const bool skip = sort && sort->failed;
            lock.unlock();
            kvsort::Part more[2];
            int parts = 0; // more holds the parts w leaves to sort
            std::exception_ptr failure;
            try {
                if (w.kind == kStart) {
                    const int32_t j = toSort[w.index];
                    const _KVIndAttributeData::OrderLists order = makeColumn(j);
                    KVDataBase::OrderBatch::Order& o = batch.orders[w.index];
                    if (order.known &&
                        m_data->orderExamples(j, *order.known, *order.unknown, codes[j],
                                              lists[size_t(j)], 0, sort->job) == 0) {
                        o.known = order.known;
                        o.unknown = order.unknown;
                        sort->ties = order.ties;
                        if (sort->job) more[parts++] = sort->job->whole();
                    } else
                        made[size_t(j)].outcome = kUnsorted;
                } else if (w.kind == kPart && !skip) {
                    // On several threads a thread goes on with the smaller part a partition
                    // leaves, still in its cache, and gives the other to any thread.
                    kvsort::Part part = w.part;
                    while ((parts = sort->job->sortPart(part, kMostPart, more)) == 2 &&
                           threads > 1) {
                        const int keep =
                            more[0].to - more[0].from <= more[1].to - more[1].from ? 0 : 1;
                        {
                            std::lock_guard<std::mutex> guard(mutex);
                            queue.push({kPart, w.index, more[1 - keep]});
                            ++unfinished;
                            ++sort->partsLeft;
                        }
                        workChanged.notify_one();
                        part = more[keep];
                    }
                } else if (w.kind == kOther) {
                    const int32_t j = others[w.index];
                    const _KVIndAttributeData::OrderLists order = makeColumn(j);
                    if (order.known) {
                        Made& m = made[size_t(j)];
                        m.code = m_data->readOrder(j, *order.known, *order.unknown, 0);
                        if (m.code) m.outcome = kUnread;
                    }
                }
            } catch (...) {
                failure = std::current_exception();
                parts = 0;
            }
            lock.lock();
            if (failure && !thrown) thrown = failure;
            for (int p = 0; p < parts; ++p)
                queue.push({kPart, w.index, more[p]});
            unfinished += size_t(parts);
            if (parts) workChanged.notify_all();
            if (sort) {
                sort->failed = sort->failed || failure;
                sort->partsLeft += size_t(parts);
                if (w.kind == kPart) --sort->partsLeft;
                if (sort->partsLeft == 0) {
                    // The column's last part: its order is made.
                    lock.unlock();
                    if (!sort->failed && sort->job) try {
                            sort->job->finish(sort->ties);
                        } catch (...) {
                            failure = std::current_exception();
                        }
                    sort->job.reset();
                    lock.lock();
                    if (failure && !thrown) thrown = failure;
                    sort->failed = sort->failed || failure;
                    if (sort->failed) {
                        batch.orders[w.index].known = nullptr;
                        batch.orders[w.index].unknown = nullptr;
                        if (sort->ties) std::vector<uint64_t>().swap(*sort->ties);
                    }
                    sort->finished = true;
                    sortEnded.notify_all();
                }
            }
            if (--unfinished == 0) workChanged.notify_all();
        }
    };
    // The writer and the takers run at once on several threads (the disk starts on the first
    // orders while the others are sorted). Where the tasks run one after the other, the writer
    // comes last, when every order is made, so that it never waits in vain.
    const bool writer = !toSort.empty();
    const long tasks = threads > 1 ? threads : 1 + (writer ? 1 : 0);
    m_workers->run(tasks, [&](long t) {
        if (writer && t == tasks - 1)
            m_data->writeOrders(batch);
        else
            work();
    });
    if (thrown) std::rethrow_exception(thrown);
    m_data->commitOrders(batch);

    // What could not be ordered is reported in object order, as each column reports it.
    // Each failure says the data base's message, then the column's (the write error).
    KVError* error = m_data->getError();
    auto say = [&](int code) {
        if (!error) return;
        // A failed write is the data file's: its message names it.
        if (code == KVDataBase::kWriteError)
            m_data->reportFile(code);
        else
            error->error(m_data->getErrorMessage(code));
    };
    size_t next = 0;
    for (int32_t j = 0; j < m_objectCount; ++j) {
        Made& m = made[size_t(j)];
        if (next < toSort.size() && toSort[next] == j) {
            if (batch.orders[next].status == KVDataBase::OrderBatch::kFailed) {
                say(KVDataBase::kWriteError);
                say(KVDataBase::kWriteError);
            }
            ++next;
        }
        const _KVIndAttributeData::OrderLists order =
            m.column ? m.column->orderLists() : _KVIndAttributeData::OrderLists{};
        if (m.outcome == kUnsorted && order.known) {
            // The data base says why, as it would have when the column asked it for the order.
            if (m_data->getExamplesOrdered(0, j, *order.known, *order.unknown, codes[j],
                                           lists[size_t(j)]) != 0)
                say(KVDataBase::kWriteError);
            for (T_KVList<int32_t>* list : {order.known, order.unknown})
                for (int32_t i = 0; i < list->getCount(); ++i)
                    --(*list)[i];
        } else if (m.outcome == kUnread) {
            say(m.code);
            say(KVDataBase::kWriteError);
        }
        if (m.column) m.column->setWorkers(m_workers.get());
        m_columns.add(m.column);
        tell((300 + 100 * j) / n);
    }
    return getError() && getError()->hasError() ? 1 : 0;
}

int KVIndMotor::initNode(KVIndNode* node, int noConcept) {
    if (!node) return 0;
    for (int32_t j = 0; j < m_columns.getCount(); ++j)
        m_columns[j]->attachRootAttributeNode(node);
    if (!noConcept) {
        int32_t target = getConcept();
        if (target < 0 || target >= m_columns.getCount())
            return node->getRoot() ? node->getRoot()->reportError(10) : 10;
        delete node->getExampleSetByConcept();
        node->setExampleSetByConcept(m_columns[target]->createRootExampleSetByConcept());
    }
    return 0;
}

void KVIndMotor::insertExamplesLater(KVIndTree* tree,
                                     std::shared_ptr<const T_KVList<int32_t>> records) {
    if (tree) tree->setPendingRecords(std::move(records), m_preferences);
}

int KVIndMotor::insertExamples(KVIndNode* node, const T_KVList<int32_t>& records) {
    if (!node) return 0;
    const int32_t count = m_recordNumbers.getCount();
    // The indexes are made in the set the analyzed object groups, which then needs no copy.
    KVIndExampleSet set(&m_weights);
    T_KVList<int32_t>& indexes = set.getRecords();
    indexes.expandLimit(records.getCount());
    // Written in one pass without a branch: a record number the engine does not hold (it
    // would index past every column) is written over by the next.
    int32_t* out = indexes.getList();
    int32_t kept = 0;
    bool inOrder = true;
    // The whole base in order (a new root) is written and checked in parts on the threads, in
    // loops the compiler makes vector code of; anything else is written again below.
    const int32_t* from = records.getList();
    bool whole = records.getCount() == count;
    if (whole) {
        const long parts = kvindParts(m_workers.get(), count);
        std::vector<char> differs(size_t(parts), 0);
        auto part = [&](long k) {
            const int32_t first = int32_t(count * k / parts),
                          last = int32_t(count * (k + 1) / parts);
            int32_t bits = 0;
            for (int32_t j = first; j < last; ++j) {
                out[j] = from[j] - 1;
                bits |= from[j] ^ (j + 1);
            }
            differs[size_t(k)] = bits != 0;
        };
        if (parts > 1)
            m_workers->run(parts, part);
        else
            part(0);
        whole = std::find(differs.begin(), differs.end(), 1) == differs.end();
    }
    if (whole) {
        kept = count;
    } else {
        for (int32_t i = 0; i < records.getCount(); ++i) {
            const int32_t index = from[i] - 1;
            const bool held = uint32_t(index) < uint32_t(count);
            out[kept] = index;
            inOrder &= !held | (index == kept);
            kept += int32_t(held);
        }
    }
    indexes.setFilledCount(kept);
    // Each object's statistics of the records made apart, on the threads when they pay; every
    // record in order (a tree given the whole base) copies the columns' lists.
    const bool all = inOrder && kept == count;
    std::vector<std::unique_ptr<_KVIndAttributeNode>> made(size_t(m_columns.getCount()));
    auto make = [&](long j) {
        made[size_t(j)].reset(m_columns[int32_t(j)]->childAttributeNode(&indexes, all));
    };
    if (m_workers && m_workers->getThreadCount() > 1 && m_columns.getCount() > 1 &&
        indexes.getCount() >= m_workers->getParallelRecords())
        m_workers->runPinned(m_columns.getCount(), make);
    else
        for (int32_t j = 0; j < m_columns.getCount(); ++j)
            make(j);
    for (auto& stats : made)
        if (stats) node->insertAttributeNode(stats.release());
    node->insertExampleSetBC(node->createExampleSetBCfromInsert(set));

    std::vector<KVIndNode*> level{node};
    while (!level.empty()) {
        T_KVPtrList<KVIndNode> next(16, 16);
        for (KVIndNode* n : level) {
            n->insert(&next);
            if (!n->isLeaf()) n->fallAsleep();
        }
        level.assign(next.getList(), next.getList() + next.getCount());
    }
    return 0;
}

int KVIndMotor::newRoot(T_KVList<int32_t>*, KVIndNode* root) {
    int rc = initNode(root, 0);
    if (rc != 0) return rc;
    T_KVList<int32_t> all(16, 16);
    if (m_data->getExamples(0, all) != 0) return report(2);
    return insertExamples(root, all);
}

int KVIndMotor::start(T_KVList<int32_t>* sortedList, KVIndNode* root, KVNodeCountCallback cb,
                      void* user) {
    int rc = newRoot(sortedList, root);
    if (rc != 0) return rc;
    return develop(root, sortedList, cb, user, 0);
}

int KVIndMotor::develop(KVIndNode* node, T_KVList<int32_t>* forced, KVNodeCountCallback cb,
                        void* user, int oneLevel) {
    T_KVPtrList<KVIndNode> nodes(16, 16);
    nodes.add(node);
    return develop(nodes, forced, cb, user, oneLevel);
}

int KVIndMotor::developOneLevel(KVIndNode* node, T_KVList<int32_t>* forced, KVNodeCountCallback cb,
                                void* user) {
    return develop(node, forced, cb, user, 1);
}

int KVIndMotor::developOneLevel(const T_KVPtrList<KVIndNode>& nodes, T_KVList<int32_t>* forced,
                                KVNodeCountCallback cb, void* user) {
    return develop(nodes, forced, cb, user, 1);
}

int KVIndMotor::develop(const T_KVPtrList<KVIndNode>& nodes, T_KVList<int32_t>* forced,
                        KVNodeCountCallback cb, void* user, int oneLevel) {
    for (int32_t i = 0; i < nodes.getCount(); ++i)
        if (nodes[i] && !nodes[i]->isLeaf()) return 1;
    // Before any task of the threads asks for them.
    for (int32_t i = 0; i < nodes.getCount(); ++i)
        if (nodes[i]) nodes[i]->needRecords();
    if (nodes.getCount() == 0) return 0;
    T_KVList<int32_t> none(16, 16);
    if (!forced) forced = &none;
    const int32_t target = getConcept();
    if (target < 0) {
        // Growing against no object to analyze would give a meaningless tree: say why, change
        // nothing, and answer as a completed call so the caller redraws what it already changed.
        KVIndTree* tree = nodes[0] ? nodes[0]->getRoot() : nullptr; // any node of the list will do
        if (tree) tree->reportError(10);
        return 0;
    }
    std::vector<KVIndNode*> level;
    for (int32_t i = 0; i < nodes.getCount(); ++i)
        if (nodes[i] && std::find(level.begin(), level.end(), nodes[i]) == level.end()) {
            nodes[i]->setForcedAttributes(forced);
            level.push_back(nodes[i]);
        }

    std::vector<KVIndNode*> leaves;
    std::vector<KVIndNode*> next;
    const long regroup = KVIndOpt::longOr(m_preferences, KVIndOpt::regroupNodes, 1);
    long created = 0;
    T_KVPtrList<KVIndNode> children(16, 16);
    const bool ahead = m_workers->getThreadCount() > 1 && m_objectCount > 2;
    Ahead evaluatedAhead;

    while (!level.empty()) {
        size_t count = level.size();
        std::vector<char> open(count, 1);
        for (size_t i = 0; i < count; ++i)
            if (!oneLevel && level[i]->getForcedAttribute() == -1)
                open[i] = level[i]->stopTestsBefore() == 0;
        std::vector<KVIndNode*> openNodes;
        for (size_t i = 0; i < count; ++i)
            if (open[i]) openNodes.push_back(level[i]);
        if (evaluateLevel(openNodes, target, cb, user, created)) return 0;
        next.clear();
        const size_t firstCount = count;
        size_t evaluated = count;
        size_t pos = 0;
        while (pos < count) {
            if (pos == evaluated) {
                // Nodes a regrouping brought into this level: develop would evaluate them one
                // by one.
                if (ahead)
                    evaluateAhead(level.data() + pos, level.data() + count, oneLevel, false, target,
                                  evaluatedAhead);
                evaluated = count;
            }
            // The nodes evaluated together are planned one by one, their objects split on the
            // threads, then their children made in order; nodes of one depth only, as nothing
            // one of them does after its split can then change another's plan.
            const size_t end = ahead && sameDepth(level, pos, evaluated) ? evaluated : pos + 1;
            std::vector<KVIndNode::DevelopPlan> plans(end - pos);
            // Planned at once on the threads before the walk below reaches them: the nodes
            // awake (waking touches the father) and grouped by the object to analyze (planning
            // would regroup them). What a stop leaves unplanned is put back.
            std::vector<size_t> early;
            Ahead speculative;
            if (end > pos + 1) {
                std::vector<char> justEvaluated(end - pos);
                for (size_t k = pos; k < end; ++k) {
                    KVIndNode* node = level[k];
                    if (node->isAsleep() || !node->groupedBy(target)) continue;
                    justEvaluated[k - pos] = k < firstCount && open[k];
                    if (evaluatedAhead.holds(node))
                        justEvaluated[k - pos] =
                            evaluatedAhead.peek(node, node->developEvaluates(oneLevel, target));
                    if (cb) speculative.save(node);
                    early.push_back(k);
                }
                // The tree caches what the stop tests read of the root: filled here, once.
                if (!early.empty()) level[early[0]]->stopTestsBefore();
                // On every thread: a plan's partition is made from an array of branches as long
                // as its node, in list order, never one as long as the columns.
                auto planOne = [&](long t) {
                    const size_t k = early[size_t(t)];
                    plans[k - pos] = level[k]->planDevelop(oneLevel, justEvaluated[k - pos] != 0);
                };
                // Fewer nodes than threads, each large enough to be partitioned in parts on
                // the threads: one after the other, so that every thread works on each.
                bool oneByOne = long(early.size()) < m_workers->getThreadCount();
                for (size_t k : early)
                    oneByOne = oneByOne && level[k]->getNumberOfExamples(0) >=
                                               2.0 * double(m_workers->getParallelRecords());
                if (oneByOne)
                    for (size_t t = 0; t < early.size(); ++t)
                        planOne(long(t));
                else
                    m_workers->run(long(early.size()), planOne);
            }
            long planned = created;
            bool stopped = false;
            size_t made = 0, nextEarly = 0;
            for (size_t k = pos; k < end; ++k, ++made) {
                if (stops(cb, user, planned)) {
                    stopped = true;
                    break;
                }
                KVIndNode* node = level[k];
                KVIndNode::DevelopPlan& plan = plans[k - pos];
                if (nextEarly < early.size() && early[nextEarly] == k) {
                    ++nextEarly;
                    evaluatedAhead.settle(node, true);
                    speculative.settle(node, true);
                } else {
                    bool justEvaluated = k < firstCount && open[k];
                    if (evaluatedAhead.holds(node))
                        justEvaluated =
                            evaluatedAhead.settle(node, node->developEvaluates(oneLevel, target));
                    plan = node->planDevelop(oneLevel, justEvaluated);
                }
                if (!plan.leaf) planned += plan.partition->getBranchCount();
            }
            if (stopped) {
                for (; nextEarly < early.size(); ++nextEarly)
                    level[early[nextEarly]]->discardPlan(plans[early[nextEarly] - pos]);
                speculative.restoreAll();
            }
            plans.resize(made);
            if (end > pos + 1) splitPlans(*m_workers, level.data() + pos, plans);
            for (size_t k = 0; k < plans.size(); ++k) {
                KVIndNode* node = level[pos + k];
                const double records = node->getNumberOfExamples(0);
                children.clear();
                node->finishDevelop(plans[k], &children);
                created += children.getCount();
                // A developed node is asleep already: finishDevelop released its lists.
                if (node->isLeaf()) leaves.push_back(node);
                bool handled = false;
                KVIndNode* father = node->getFather();
                if (regroup && father && children.getCount() > 0) {
                    const unsigned long depth = children[0]->getDepth();
                    // node may be merged into its father and deleted here: only its children are
                    // used after.
                    father->gatherNodes2Levels();
                    if (children[0]->getDepth() != depth) {
                        handled = true;
                        // A child holding every record of the node it replaces would be split
                        // and regrouped the same way forever.
                        if (forced->getCount() == 0)
                            for (int32_t c = 0; c < children.getCount(); ++c)
                                if (children[c]->getNumberOfExamples(0) < records) {
                                    level.push_back(children[c]);
                                    ++count;
                                }
                    }
                }
                if (!handled) {
                    auto& target = oneLevel ? leaves : next;
                    target.insert(target.end(), children.getList(),
                                  children.getList() + children.getCount());
                }
            }
            if (stopped) {
                evaluatedAhead.restoreAll();
                return 0;
            }
            pos += plans.size();
        }
        level.swap(next);
    }

    if (regroup) {
        size_t i = 0;
        size_t evaluated = 0;
        while (i < leaves.size()) {
            if (ahead && i >= evaluated) {
                evaluateAhead(leaves.data() + i, leaves.data() + leaves.size(), 1, true, target,
                              evaluatedAhead);
                evaluated = leaves.size();
            }
            if (ahead) {
                // The leaves from i on whose best object the evaluation ahead gave are developed
                // together: planned and split on the threads, then regrouped in order. The scan
                // ends at a leaf the walk below would have to ask or wake.
                std::vector<size_t> picked;
                size_t end = i;
                for (; end < evaluated; ++end) {
                    KVIndNode* leaf = leaves[end];
                    if (!leaf->getFather()) continue;
                    const long forced = leaf->getForcedAttribute();
                    const long best = forced != -1 ? forced : evaluatedAhead.bestOf(leaf);
                    if (best != -1 && best != -2 && best != leaf->getSplittingAttribute()) continue;
                    if (forced != -1 ? best == -1 : best == -2 || !evaluatedAhead.holds(leaf))
                        break;
                    if (best == -1) continue;
                    if (forced != -1 || leaf->isAsleep() || !leaf->groupedBy(target)) break;
                    picked.push_back(end);
                }
                if (end > i) {
                    std::vector<KVIndNode*> grown(picked.size());
                    std::vector<double> records(picked.size());
                    std::vector<KVIndNode::DevelopPlan> plans(picked.size());
                    Ahead speculative;
                    for (size_t p = 0; p < picked.size(); ++p) {
                        grown[p] = leaves[picked[p]];
                        records[p] = grown[p]->getNumberOfExamples(0);
                        if (cb) speculative.save(grown[p]);
                    }
                    // The tree caches what the stop tests read of the root: filled here, once.
                    if (!grown.empty()) grown[0]->stopTestsBefore();
                    m_workers->run(long(picked.size()), [&](long p) {
                        plans[size_t(p)] = grown[size_t(p)]->planDevelop(1, true);
                    });
                    // The walk one leaf at a time would have been stopped before leaf k, with
                    // the leaves before it developed.
                    long planned = created;
                    bool stopped = false;
                    size_t k = i, made = 0;
                    for (; k < end; ++k) {
                        if (stops(cb, user, planned)) {
                            stopped = true;
                            break;
                        }
                        evaluatedAhead.settle(leaves[k], true);
                        if (made < picked.size() && picked[made] == k) {
                            speculative.settle(leaves[k], true);
                            if (!plans[made].leaf)
                                planned += plans[made].partition->getBranchCount();
                            ++made;
                        }
                    }
                    if (stopped) {
                        for (size_t p = made; p < picked.size(); ++p)
                            grown[p]->discardPlan(plans[p]);
                        speculative.restoreAll();
                    }
                    plans.resize(made);
                    splitPlans(*m_workers, grown.data(), plans);
                    std::vector<KVIndNode*> kept;
                    for (size_t p = 0; p < made; ++p) {
                        KVIndNode* father = grown[p]->getFather();
                        children.clear();
                        grown[p]->finishDevelop(plans[p], &children);
                        created += children.getCount();
                        father->gatherNodes2Levels();
                        for (int32_t c = 0; c < children.getCount(); ++c)
                            if (children[c]->getNumberOfExamples(0) < records[p])
                                kept.push_back(children[c]);
                    }
                    // The developed leaves leave the list; their children join its end.
                    size_t to = i;
                    for (size_t from = i, p = 0; from < leaves.size(); ++from)
                        if (p < made && picked[p] == from)
                            ++p;
                        else
                            leaves[to++] = leaves[from];
                    leaves.resize(to);
                    leaves.insert(leaves.end(), kept.begin(), kept.end());
                    evaluated -= made;
                    i = k - made;
                    if (stopped) {
                        evaluatedAhead.restoreAll();
                        return 0;
                    }
                    continue;
                }
            }
            if (stops(cb, user, created)) {
                evaluatedAhead.restoreAll();
                return 0;
            }
            KVIndNode* leaf = leaves[i];
            const long bestAhead = evaluatedAhead.bestOf(leaf);
            const bool justEvaluated = evaluatedAhead.settle(leaf, true);
            KVIndNode* father = leaf->getFather();
            if (!father) {
                ++i;
                continue;
            }
            int32_t best = leaf->getForcedAttribute();
            if (best == -1)
                best = justEvaluated && bestAhead != -2 ? bestAhead
                                                        : leaf->getBestAttribute(justEvaluated);
            if (best != leaf->getSplittingAttribute() || best == -1) {
                ++i;
                continue;
            }
            const double records = leaf->getNumberOfExamples(0);
            children.clear();
            // Every object was just evaluated on the leaf as it is (ahead, or by getBestAttribute):
            // those found not significant would be found so again.
            leaf->develop(1, &children, true);
            created += children.getCount();
            father->gatherNodes2Levels();
            leaves.erase(leaves.begin() + long(i));
            --evaluated;
            // A split that sends every record one way would be taken again forever.
            for (int32_t c = 0; c < children.getCount(); ++c)
                if (children[c]->getNumberOfExamples(0) < records) leaves.push_back(children[c]);
            // The leaves before i were passed over and nothing of theirs changed: going on from
            // here gives what starting again from the first leaf would, without the rescans.
        }
    }
    return 0;
}

std::vector<int32_t> KVIndMotor::objectsBut(int32_t target) const {
    std::vector<int32_t> objects;
    for (int32_t j = 0; j < m_objectCount; ++j)
        if (j != target) objects.push_back(j);
    return objects;
}

void KVIndMotor::gatherInParts(const std::vector<KVIndNode*>& nodes,
                               const std::vector<long>& records,
                               const std::vector<int32_t>& objects, int32_t target,
                               long partRecords) {
    // What the evaluations of a large node read at random from the columns (the tie marks and
    // class codes of its ordered objects) is gathered first in parts on every thread: alone, one
    // object's gathers would hold a thread for most of the root's evaluation.
    struct Part {
        _KVIndAttributeNode* stats;
        _KVIndAttributeNode* conceptNode;
        long part, parts;
    };
    std::vector<Part> parts;
    std::vector<_KVIndAttributeNode*> gathering;
    for (size_t i = 0; i < nodes.size(); ++i) {
        KVIndNode* node = nodes[i];
        if (records[i] < 2 * partRecords || node->getForcedAttribute() != -1) continue;
        _KVIndAttributeNode* conceptNode = node->getAttributeNode(target);
        if (!conceptNode) continue;
        for (int32_t object : objects)
            if (_KVIndAttributeNode* stats = node->getAttributeNode(object)) {
                const long n = stats->evaluationParts(conceptNode, partRecords);
                for (long k = 0; k < n; ++k)
                    parts.push_back(Part{stats, conceptNode, k, n});
                if (n > 0) gathering.push_back(stats);
            }
    }
    if (parts.empty()) return;
    m_workers->run(long(parts.size()), [&](long t) {
        const Part& p = parts[size_t(t)];
        p.stats->fillEvaluationPart(p.conceptNode, p.part, p.parts);
    });
    for (_KVIndAttributeNode* stats : gathering)
        stats->endEvaluationParts();
}

void KVIndMotor::evaluateOnThreads(const std::vector<KVIndNode*>& nodes,
                                   const std::vector<int32_t>& objects, int32_t target) {
    // A symbolic object against a numeric object to analyze reads its values as doubles.
    if (_KVIndAttributeData* column = getAttributedataList(target))
        if (!column->isSymbolicType()) column->growColumn();
    // Tasks of one object over consecutive nodes, each about as many records as the others, so
    // that a level of a few large nodes keeps every thread busy (one task per object left most
    // of them idle once the first objects were done). Each node's best object is chosen
    // afterwards in object order.
    struct Piece {
        int32_t object;
        size_t first, last;
    };
    std::vector<long> records(nodes.size());
    long total = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        records[i] = long(nodes[i]->getNumberOfExamples(0)) + 1;
        total += records[i];
    }
    const long share = std::max(total * long(objects.size()) / (4L * m_workers->getThreadCount()),
                                std::max(m_workers->getParallelRecords(), 1L));
    std::vector<Piece> pieces;
    for (int32_t object : objects) {
        size_t first = 0;
        long sum = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            sum += records[i];
            if (sum >= share || i + 1 == nodes.size()) {
                pieces.push_back(Piece{object, first, i + 1});
                first = i + 1;
                sum = 0;
            }
        }
    }
    // Too few pieces to keep every thread busy twice over (a level of one or two large nodes):
    // smaller parts, so that the gathers of the largest objects spread over the threads.
    const bool few = long(pieces.size()) < 2L * m_workers->getThreadCount();
    gatherInParts(nodes, records, objects, target,
                  std::max((few ? 8L : 32L) * m_workers->getParallelRecords(), 1L));
    m_workers->run(long(pieces.size()), [&](long t) {
        const Piece& piece = pieces[size_t(t)];
        for (size_t i = piece.first; i < piece.last; ++i)
            nodes[i]->evalDiscriminatingPower(piece.object);
    });
}

void KVIndMotor::evaluateAhead(KVIndNode* const* first, KVIndNode* const* last, int oneLevel,
                               bool leavesPass, int32_t target, Ahead& ahead) {
    std::vector<KVIndNode*> nodes;
    for (KVIndNode* const* at = first; at != last; ++at) {
        KVIndNode* node = *at;
        if (leavesPass) {
            // The pass asks the best object of a leaf that has a father and no forced object,
            // of its records as they are grouped.
            if (!node->getFather() || node->getForcedAttribute() != -1 || !node->groupedBy(target))
                continue;
            node->wakeUp();
        } else {
            const KVIndExampleSetByConcept* set = node->getExampleSetByConcept();
            if (!set || set->getCount() == 0 || node->prepareEvaluation() != target ||
                !node->developEvaluates(oneLevel, target))
                continue;
        }
        if (ahead.holds(node)) continue;
        ahead.save(node);
        nodes.push_back(node);
    }
    if (nodes.empty()) return;
    evaluateOnThreads(nodes, objectsBut(target), target);
    if (!leavesPass) return;
    // The pass then asks each leaf its best object: asked here of all at once.
    std::vector<long> bests(nodes.size());
    m_workers->run(long(nodes.size()),
                   [&](long k) { bests[size_t(k)] = nodes[size_t(k)]->getBestAttribute(true); });
    for (size_t k = 0; k < nodes.size(); ++k)
        ahead.setBest(nodes[k], bests[k]);
}

bool KVIndMotor::evaluateLevel(const std::vector<KVIndNode*>& nodes, int32_t target,
                               KVNodeCountCallback cb, void* user, long created) {
    const std::vector<int32_t> objects = objectsBut(target);
    // Nodes are woken and grouped here, once, so that the tasks below only read what they
    // share; a node whose object to analyze is missing reports it as the serial walk does.
    bool parallel = m_workers->getThreadCount() > 1 && objects.size() > 1;
    for (KVIndNode* node : nodes) {
        const int32_t forced = node->getForcedAttribute();
        // A node forced on no object it could evaluate is left as the serial walk leaves it.
        if (forced != -1 && std::find(objects.begin(), objects.end(), forced) == objects.end())
            continue;
        if (parallel && node->prepareEvaluation() != target) parallel = false;
    }
    if (!parallel) {
        for (int32_t j : objects) {
            for (KVIndNode* node : nodes)
                node->evalDiscriminatingPower(j);
            if (stops(cb, user, created)) return true;
        }
        return false;
    }
    // What a stop must leave as it was: the evaluations of the objects after the one where the
    // callback stopped.
    std::vector<_KVIndAttributeNode::Evaluation> before;
    if (cb)
        for (int32_t j : objects)
            for (KVIndNode* node : nodes) {
                _KVIndAttributeNode* stats = node->getAttributeNode(j);
                before.push_back(stats ? stats->saveEvaluation()
                                       : _KVIndAttributeNode::Evaluation{});
            }
    evaluateOnThreads(nodes, objects, target);
    for (size_t k = 0; k < objects.size(); ++k) {
        if (!stops(cb, user, created)) continue;
        for (size_t later = k + 1; later < objects.size(); ++later)
            for (size_t i = 0; i < nodes.size(); ++i)
                if (_KVIndAttributeNode* stats = nodes[i]->getAttributeNode(objects[later]))
                    stats->restoreEvaluation(before[later * nodes.size() + i]);
        return true;
    }
    return false;
}

int KVIndMotor::developWith(KVIndNode* node, int32_t object, const T_KVList<double>& thresholds,
                            KVNodeCountCallback, void*) {
    if (!node) return 0;
    if (!node->isLeaf()) return 1;
    node->needRecords();
    // Refused thresholds were reported by the statistics; a split that did not happen is no error.
    node->developWithThreshold(object, thresholds);
    if (!node->isLeaf()) node->fallAsleep();
    return 0;
}

int KVIndMotor::developLeavesOneLevel(KVIndNode* node, KVNodeCountCallback cb, void* user) {
    T_KVPtrList<KVIndNode> leaves(16, 16);
    if (node && node->getRoot()) {
        std::vector<KVIndNode*> queue{node->getRoot()};
        for (size_t i = 0; i < queue.size(); ++i) {
            KVIndNode* n = queue[i];
            if (n->isLeaf()) {
                leaves.add(n);
                continue;
            }
            for (long c = 0; c < n->_getChildrenCount(); ++c)
                queue.push_back(n->getChild(c));
        }
    }
    T_KVList<int32_t> none(16, 16);
    return developOneLevel(leaves, &none, cb, user);
}

int KVIndMotor::cutOneLevel(KVIndNode* node, KVNodeCountCallback, void*) {
    if (!node || !node->getRoot()) return 0;
    std::vector<KVIndNode*> stack{node->getRoot()};
    std::vector<KVIndNode*> candidates;
    unsigned long deepest = 0;
    while (!stack.empty()) {
        KVIndNode* n = stack.back();
        stack.pop_back();
        if (n->isLeaf()) continue;
        bool grandChildren = false;
        for (long c = 0; c < n->_getChildrenCount(); ++c) {
            KVIndNode* child = n->getChild(c);
            if (!child->isLeaf()) {
                grandChildren = true;
                stack.push_back(child);
            }
        }
        if (!grandChildren) {
            candidates.push_back(n);
            if (n->getDepth() > deepest) deepest = n->getDepth();
        }
    }
    for (KVIndNode* n : candidates)
        if (n->getDepth() == deepest) n->cut();
    return 0;
}

int32_t KVIndMotor::getConcept() const {
    int32_t target = -1;
    if (!m_preferences || m_preferences->get(KVIndOpt::conceptId, &target) != 0) return -1;
    if (!m_data || !m_data->validAttribute(target)) return -1;
    return target;
}

int KVIndMotor::getConcept(cstr& text, KVDataBase::namePref which) const {
    int32_t target = getConcept();
    if (target < 0) {
        text = cstr();
        return 5;
    }
    m_data->attributeName(target, text, which);
    return 0;
}

int KVIndMotor::getSortedList(T_KVList<int32_t>& list) const {
    list.clear();
    if (!m_preferences || m_preferences->get(KVIndOpt::sortedAttributes, &list) != 0) return 4;
    return 0;
}

int KVIndMotor::attributeWeight(int32_t object, double& weight) const {
    T_KVList<double> weights(16, 16);
    if (!m_preferences || m_preferences->get(KVIndOpt::attributesWeight, &weights) != 0 ||
        object < 0 || object >= weights.getCount())
        return 4;
    weight = weights[object];
    return 0;
}

int KVIndMotor::unknownIsValue(int32_t object, int32_t& flag) const {
    T_KVList<int32_t> flags(16, 16);
    if (!m_preferences || m_preferences->get(KVIndOpt::attrUnknownIsValue, &flags) != 0 ||
        object < 0 || object >= flags.getCount())
        return 4;
    flag = flags[object];
    return 0;
}
