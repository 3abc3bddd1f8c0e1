#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVFailer.h"
#include "util/KVQuicksort.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/cstr.h"

class KVBinStream;
class KVTempFile;

// The records of one project over its data file, read by column on demand; nothing of
// the records is kept in memory. Record sets are named by id; the set at index 0 holds
// all records, which are numbered from 1.
class KVDataBase : public KVFailer {
public:
    // 0: as the label flag says; 1: the name; 2: the label.
    typedef int32_t namePref;
    // 0: as the value-label flag says; 1: the value name; 2: the value label.
    typedef int32_t nameValPref;

    enum Code {
        kWrongFormat = 1,
        kReadError = 2,
        kWriteError = 3,
        kInvalidData = 4,
        kInvalidObjects = 5,
        kNotAValue = 6, // string2Value only; reported to no one
        kFileError = 7,
        kBackupError = 8,
        kInternalError = 10,
        kTooLarge = 11,
        kUnknownSet = 12,
        kInvalidSet = 13,
    };

    // Storage codes of the columns handed to getValueLists.
    enum Storage {
        kNotLoaded = 0,
        kInt8 = 1,
        kCode8 = 2,
        kInt16 = 3,
        kCode16 = 4,
        kInt32 = 5,
        kCode32 = 6,
        kFloat = 7,
        kDouble = 8,
    };

    explicit KVDataBase(KVError* error);
    KVDataBase(const KVDataBase& other);
    KVDataBase& operator=(const KVDataBase& other);
    ~KVDataBase() override;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static const _KVErrMsg* _sArrayError;

    // A new project: both naming flags 1, a copy of dict, then the data file's header.
    int create(const KVAttributeArray& dict, const char* path);
    // An opened project: the dictionary record from the project stream, then the header.
    int create(KVBinStream& project, const char* path);
    // The two steps of that create: the dictionary from the project, then the data file
    // checked against it (another data file may be tried after a failure).
    int readDictionary(KVBinStream& project) { return readAttributeArray(project); }
    int openExamples(const char* path);
    // Closes any open data file, then opens path for reading.
    int setExampleFileName(const char* path);
    void closeFile();
    const char* getExampleFileName() const { return m_fileName.c(); }
    // The open data file (-1 when closed): the file read, even after its name was given to
    // another one, holding every order the base has cached (to be copied whole).
    int getFileDescriptor() const {
        finishOrders();
        return m_fd;
    }
    // The message of code followed by the data file's name, as the messages about a file name
    // theirs; reportFile appends it to the collector (marked when first), recording the name
    // so that it shows as the file system names it. Answers code.
    cstr getFileErrorMessage(int code) const;
    int reportFile(int code) const;

    // The dictionary record of the project file; replacement, when given, first becomes
    // the base's dictionary.
    int saveAttributeArray(KVBinStream& out, KVAttributeArray* replacement = nullptr);

    // Dictionary and objects.
    const KVAttributeArray& getAttributeArray() const { return attributeArray; }
    void setAttributeArray(const KVAttributeArray& dict);
    int32_t getAttCount() const { return attributeArray.getCount(); }
    int validAttribute(int32_t a) const { return (a >= 0 && a < getAttCount()) ? 1 : 0; }
    void getAttributes(T_KVList<int32_t>& out) const;
    int32_t attributeType(int32_t a) const { return attributeArray.getType(a); }
    double minValue(int32_t a) const;
    double maxValue(int32_t a) const;
    int32_t domainSize(int32_t a) const;
    int getLabelFlag() const { return m_labelFlag; }
    int getLabelValFlag() const { return m_labelValFlag; }
    void setToLabel(int f) { m_labelFlag = f; }
    void setToLabelVal(int f) { m_labelValFlag = f; }

    // Naming.
    void attributeName(int32_t a, cstr& out, namePref p = 0) const;
    int32_t attributeIdent(const char* text, namePref p = 0) const;
    void getNumAttributes(KVStrList& out, namePref p = 0) const;
    void getSymbAttributes(KVStrList& out, namePref p = 0) const;
    void valueName(int32_t a, int32_t v, cstr& out, nameValPref p = 0) const;
    // Text of a numeric value into buf (at least 256 bytes); flags bit 0: a duration.
    void valueName(int32_t a, double x, char* buf, int flags) const;
    void valueName(int32_t a, double x, cstr& out, int flags, nameValPref p) const;
    int32_t name2Value(int32_t a, const char* text, nameValPref p = 0) const;
    int string2Value(int32_t a, const char* text, double& out, nameValPref p = 0) const;
    void getDomain(int32_t a, KVStrList& out, nameValPref p = 0) const;

    // Unknown values of the columns.
    int isUnknown(unsigned int v, int32_t a) const { return double(v) == maxValue(a) + 1 ? 1 : 0; }
    int isUnknown(unsigned int) const { return 0; }
    int isUnknown(unsigned short) const { return 0; }
    int isUnknown(unsigned char) const { return 0; }
    int isUnknown(char v) const { return v == -128 ? 1 : 0; }
    int isUnknown(signed char v) const { return v == -128 ? 1 : 0; }
    int isUnknown(short v) const { return v == -32768 ? 1 : 0; }
    int isUnknown(int v) const { return v == INT32_MIN ? 1 : 0; }
    int isUnknown(float v) const;
    int isUnknown(double v) const;
    int isUnknown(const double* v) const { return isUnknown(*v); }
    // The column unknowns: FF FF FF FF for float, the unknown-real bytes for double.
    static float unknownFloat();
    static double unknownDouble();

    // Records and weights.
    int32_t getExamplesNumber(int32_t set) const;
    int getExamples(int32_t set, T_KVList<int32_t>& out);
    int getFrequencies(int32_t set, T_KVList<double>& out);

    // One column of a set: T is one of unsigned char, signed char, char, unsigned short,
    // short, unsigned int, int, float, double.
    template <class T> int getValueList(int32_t a, int32_t set, T_KVList<T>& out);
    // Values of chosen records (numbers of set 0) as doubles.
    int getValueList(int32_t a, const T_KVList<int32_t>& records, T_KVList<double>& out,
                     int sortFirst);
    // Texts of one record for the given objects, appended to texts.
    int getValueList(const T_KVList<int32_t>& objects, int32_t record, KVStrList& texts);
    // Runs task(i) for every i below count, on any threads, and returns when all are done.
    using Parallel = std::function<void(long count, const std::function<void(long)>& task)>;
    // Every requested column (storage code per object, 0 skips it) and the weights, in one pass
    // over the records; with parallel, in ranges of records at once.
    int getValueLists(int32_t set, const T_KVList<int32_t>& storage, void** columns,
                      T_KVList<double>* weights, const Parallel& parallel = {});

    // Sorted orders, cached in the data file.
    static void sortExamplesList(T_KVList<int32_t>& list);
    // Tests only: answers true to make step k of caching orders fail (counted from 0: each
    // pair's write, then the syncs and the writes of the end offset and of the orders' offsets).
    static inline bool (*s_orderWriteFault)(int step) = nullptr;
    int getExamplesOrdered(int32_t set, int32_t a, T_KVList<int32_t>& known,
                           T_KVList<int32_t>& unknown, int32_t storage, void* column);
    int getExamplesOrdered(int32_t set, int32_t a, T_KVList<int32_t>& known,
                           T_KVList<int32_t>& unknown);
    // The order of set 0 that getExamplesOrdered makes for a column, made without the cache
    // and without changing or reporting anything, so that several objects can be ordered at
    // once on different threads: 0, or the code getExamplesOrdered would report. The records
    // are numbered from firstRecord (1: record numbers; 0: column indexes).
    int orderExamples(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                      int32_t storage, void* column, int32_t firstRecord = 1) const;
    // The same order in steps, so that one column's sort can run on several threads: the job
    // (null when the order was made at once) sorts its whole part, and each part a sortPart
    // leaves, once, on any threads, then fills known and unknown with finish. sortPart sorts a
    // part of at most most records and answers 0, else partitions it once and answers 2, more
    // holding the two parts to sort next. finish also fills ties, when given, with a bit per
    // known record in order (bit p of word p / 64): set when its value equals the one before,
    // read off the sorted keys.
    class OrderJob {
    public:
        virtual ~OrderJob() = default;
        virtual kvsort::Part whole() const = 0;
        virtual int sortPart(const kvsort::Part& part, unsigned most, kvsort::Part (&more)[2]) = 0;
        virtual void finish(std::vector<uint64_t>* ties = nullptr) = 0;
    };
    int orderExamples(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                      int32_t storage, void* column, int32_t firstRecord,
                      std::unique_ptr<OrderJob>& job) const;
    // Orders of set 0 cached together, as getExamplesOrdered caches one: the pairs appended in
    // the batch's order and made durable, then the end offset, then the orders' offsets, so
    // the file reads whole after a failure or a crash at any step.
    struct OrderBatch {
        enum Status { kPending, kCached, kFailed, kSkipped };
        struct Order {
            int32_t object = 0;
            const T_KVList<int32_t>* known = nullptr;
            const T_KVList<int32_t>* unknown = nullptr;
            Status status = kPending;
            int32_t offset = -1; // relative to set 0's data offset
        };
        std::vector<Order> orders; // objects in increasing order
        int32_t firstRecord = 1;   // the number the lists give the first record
        int setIndex = 0;
        // Called before order k is read: another thread may still be making it. May be null.
        std::function<void(size_t)> awaitOrder;
        // The file's end offset and orders' offsets once written (or read again, when another
        // copy of the program cached orders meanwhile).
        bool endWritten = false;
        int32_t newEnd = 0;
        std::vector<int32_t> fileOffsets;
        // The syncs and the header writes that make the appended pairs durable finish on a
        // thread of their own: commitOrders then answers only the orders that could not be
        // appended, and the base takes in the rest (or reports them, twice each, as the engine
        // reports an order it could not cache) when it next uses its file or is closed.
        bool behind = false;
        struct Tail;
        std::shared_ptr<Tail> tail; // what writeOrders leaves to commitOrders
    };
    // The file's part of caching a batch. It changes nothing of the base, so it may run on
    // another thread while this one reads columns and cached orders (nothing else of this
    // process may write the data file meanwhile; other processes wait on the file's lock).
    void writeOrders(OrderBatch& batch) const;
    // Back on the base's thread: takes in what writeOrders cached. Answers the number of orders
    // it could not cache (kFailed), for which the caller reports the write error.
    int commitOrders(OrderBatch& batch);
    // Waits for orders cached behind (see OrderBatch::behind) and takes them in.
    void finishOrders() const;
    // Whether the order of set 0 by the object is cached in the data file.
    bool isOrderCached(int32_t a) const;
    // The cached order of set 0, numbered from firstRecord, without reporting (safe on several
    // threads at once): 0, or the code getExamplesOrdered would report. Orders still being
    // made durable are waited for, and their failures reported: callers that read on threads
    // ask isOrderCached on their own thread first, which waits for them there.
    int readOrder(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                  int32_t firstRecord) const;

    // Record sets and rewriting; backup nonzero keeps the former data file beside the new one.
    void getExampleSetId(T_KVList<int32_t>& out) const;
    void getExampleSetNames(KVStrList& out) const;
    void getExampleSetName(int32_t id, cstr& out) const;
    int addExampleSet(const char* name, const T_KVList<int32_t>& records,
                      const T_KVList<double>& weights, int32_t& newId, int backup);
    int removeExampleSet(int32_t id, int backup);
    // beforeReplace, when given, runs once the new file is complete and before it replaces the
    // data file; its non-zero answer stops the change (the data file stays as it was) and is
    // returned.
    int changeNames(int backup, const std::function<int()>& beforeReplace = {});

    // The dictionary, which the program edits in place before changeNames.
    KVAttributeArray attributeArray;

private:
    struct Layout {
        int32_t setSectionOffset = 0;
        int32_t recordSize = 0;
        std::vector<int32_t> recordOffsets;
        std::vector<int32_t> recordTypes; // as the file holds them
        std::vector<int32_t> setIds;
        std::vector<std::string> setNames;
        std::vector<int32_t> recordCounts;
        std::vector<int32_t> dataOffsets; // one per set, then the end offset
        std::vector<std::vector<int32_t>> sortedOffsets;
    };

    // The value code after an object's maximum, which value-code columns hold for unknown;
    // a maximum no code can follow (a real's 1e284) gives the largest code.
    static int64_t unknownCodeAfter(double maxValue) {
        if (!(maxValue >= -1.0)) return 0;
        return maxValue < 4294967295.0 ? static_cast<int64_t>(maxValue) + 1 : 4294967295;
    }
    int getId(int32_t id) const;
    int openFile();
    int readAttributeArray(KVBinStream& in);
    int readExamplesHeader();
    int writeAttributesDefinition(KVBinStream& out);
    int writeExampleSetDefinition(KVBinStream& out);
    bool isFileUnknown(int32_t v) const { return v == m_unknownInteger; }
    bool isFileUnknown(const unsigned char* bytes8) const;
    bool readAt(int64_t offset, void* buf, size_t n) const;
    int readRecordNumbers(int index, T_KVList<int32_t>& out);
    template <class Fn> int forEachRecord(Fn&& fn);
    template <class T> int readColumn0(int32_t a, T_KVList<T>& out);
    int orderSet0(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown, int32_t storage,
                  void* column);
    int orderOtherSet(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                      int32_t storage, void* column);
    // 0, or the code orderExamples answers for an object, storage or column it cannot order.
    int orderArguments(int32_t a, int32_t storage, const void* column) const;
    // Orders known (the records of the set at index) by the column; false when the column does
    // not hold one value per record.
    bool orderColumn(int index, int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                     int32_t storage, void* column, int32_t firstRecord = 1,
                     std::unique_ptr<OrderJob>* job = nullptr) const;
    int writeExamplesOrdered(int index, int32_t a, T_KVList<int32_t>& known,
                             T_KVList<int32_t>& unknown);
    int readExamplesOrdered(int index, int32_t a, T_KVList<int32_t>& known,
                            T_KVList<int32_t>& unknown);
    int loadOrder(int index, int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                  int32_t firstRecord) const;
    int rewrite(const Layout& old, const std::vector<std::pair<int64_t, int64_t>>& pieces,
                const std::vector<unsigned char>& tail, bool newHeader, int backup,
                const std::function<int()>& beforeReplace = {});
    int bless(KVTempFile& temp, int backup);

    cstr m_fileName;
    int m_labelFlag = 0;
    int m_labelValFlag = 0;
    int m_fd = -1;
    int64_t m_fileSize = 0;
    Layout m_layout;
    struct Behind;
    void finishOrders(bool reporting) const;
    int takeOrders(const OrderBatch& batch);
    // A commit of orders still finishing; taken in by finishOrders, on any thread.
    mutable std::mutex m_behindMutex;
    mutable std::shared_ptr<Behind> m_behind;
    int32_t m_unknownInteger = INT32_MIN;
    unsigned char m_unknownReal[8] = {0xFF, 0xFF, 0xD1, 0, 0, 0, 0, 0};
};
