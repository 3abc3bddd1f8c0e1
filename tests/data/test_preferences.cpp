/*
 * Checks the colour table and the two option sets, building options and tree display options, that
 * share GPreferences as their storage. Option sets travel as bytes through KVBinStream over string
 * streams: bytesOf and readFrom convert them, and RecordWriter composes records by hand that a
 * normal write would not give. A plain get shows what readers are told, which for some keys is a
 * fixed answer, while a call qualified with GPreferences:: shows the value stored. Many tests
 * depend on telling these two apart. Keys are mostly passed as bare ids, so renumbering a key
 * breaks the tests that use it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "data/KVBinStream.h"
#include "data/KVIndPreferences.h"
#include "data/KVNodeColors.h"
#include "data/KVTreePreferences.h"

namespace {

// The element type is spelled out in each call because bare braces such as {0, 50, 80} would be
// deduced as int rather than double.
template <class T> T_KVList<T> list(std::initializer_list<T> v) {
    T_KVList<T> l;
    for (T x : v)
        l.push(x);
    return l;
}

// T is deduced from both arguments, so a list of doubles needs {10.0, 60.0}; {10, 60} would not
// compile. The count is compared first, which keeps the index inside the list.
template <class T> bool same(const T_KVList<T>& a, std::initializer_list<T> b) {
    if (a.getCount() != int32_t(b.size())) return false;
    int i = 0;
    for (T x : b)
        if (!(a[i++] == x)) return false;
    return true;
}

// EXPECT is used because ASSERT needs a function returning void. A failed write therefore marks
// the test as failed, but the bytes written so far are still returned.
std::string bytesOf(const GPreferences& p) {
    std::ostringstream out;
    KVBinStream s(&out);
    EXPECT_EQ(p.write(&s), 0);
    return out.str();
}

// Hands back the code of read unchecked, so that callers can test for a failure as well as for 0.
// After a failure p holds whatever had been read by then.
int readFrom(GPreferences& p, const std::string& bytes) {
    std::istringstream in(bytes);
    KVBinStream s(&in);
    return p.read(&s);
}

// Writes option records entry by entry, as another version might have.
class RecordWriter {
public:
    RecordWriter() : m_s(&m_out) {}
    // The number is written as it stands and never compared with the entries that follow, so a
    // test can announce more than it supplies. It can also write a list length after head.
    RecordWriter& count(int32_t n) {
        m_s.write(n);
        return *this;
    }
    // Writes only the key and the type code. The caller has to write a value next, in the layout
    // of that type, or the reader will take the following bytes for it.
    RecordWriter& head(const char* key, int32_t type) {
        m_s.write(cstr(key));
        m_s.write(type);
        return *this;
    }
    // The type is left to the caller so that the same four-byte value can follow a flag code, a
    // number code or a code no reader knows.
    RecordWriter& number(const char* key, int32_t type, int32_t v) {
        head(key, type);
        m_s.write(v);
        return *this;
    }
    RecordWriter& real(const char* key, double v) {
        head(key, 3);
        m_s.write(v);
        return *this;
    }
    RecordWriter& numbers(const char* key, int32_t type, const T_KVList<int32_t>& v) {
        head(key, type);
        m_s.write(v);
        return *this;
    }
    RecordWriter& reals(const char* key, const T_KVList<double>& v) {
        head(key, 5);
        m_s.write(v);
        return *this;
    }
    RecordWriter& colours(const char* key, const KVNodeColors& v) {
        head(key, 6);
        v.write(m_s);
        return *this;
    }
    std::string str() const { return m_out.str(); }

private:
    // Declared before m_s so that it is constructed first and destroyed last, since m_s is built
    // on its address.
    std::ostringstream m_out;
    KVBinStream m_s;
};

// The middle interval deliberately has no colour, so every copy or round trip made with this
// sample must also carry kNoColor.
KVNodeColors someColours() {
    KVNodeColors c;
    c.set(3, 1, list<double>({0, 50, 80}),
          list<int32_t>({0x0000FF, KVNodeColors::kNoColor, 0x00FF00}));
    return c;
}

// ---- node colours

TEST(KVNodeColors, SetDropsThresholdsOutsideTheScaleWithTheirColours) {
    KVNodeColors c;
    EXPECT_EQ(c.getAttribute(), -1);
    EXPECT_EQ(c.getValue(), -1);
    // Five thresholds meet four colours. -5 and 120 go, taking colours 1 and 3 with them, and the
    // NaN goes without a partner, which leaves 10 with 2 and 60 with 4.
    c.set(2, 5, list<double>({-5, 10, 120, 60, std::nan("")}), list<int32_t>({1, 2, 3, 4}));
    EXPECT_EQ(c.getAttribute(), 2);
    EXPECT_EQ(c.getValue(), 5);
    EXPECT_TRUE(same(c.getThresholds(), {10.0, 60.0}));
    EXPECT_TRUE(same(c.getColors(), {2, 4}));
    c.set(c.getAttribute(), c.getValue(), c.getThresholds(), c.getColors()); // its own lists
    EXPECT_TRUE(same(c.getThresholds(), {10.0, 60.0}));
}

TEST(KVNodeColors, PackedColourByInterval) {
    const int32_t none = KVNodeColors::kNoColor;
    KVNodeColors c;
    EXPECT_EQ(c.getPackedColor(50), none);
    // Each threshold opens an interval that includes it and runs up to the next one: 49.9 still
    // gives 0x11 and 50 gives 0. Below the first threshold, or above 100, there is no colour.
    c.set(0, 0, list<double>({10, 50, 80}), list<int32_t>({0x11, 0, 0x33}));
    const struct {
        double percent;
        int32_t colour;
    } cases[] = {{9.99, none}, {10, 0x11},  {49.9, 0x11}, {50, 0}, // black is a colour
                 {80, 0x33},   {100, 0x33}, {101, none}};
    for (const auto& k : cases)
        EXPECT_EQ(c.getPackedColor(k.percent), k.colour) << k.percent;
    // 60 falls in the interval opened by 50, and must not fall back to the 0x11 of the interval
    // before.
    c.set(0, 0, list<double>({0, 50}), list<int32_t>({0x11})); // the second has no colour
    EXPECT_EQ(c.getPackedColor(60), none);
}

TEST(KVNodeColors, DefinedColours) {
    EXPECT_EQ(KVNodeColors::getDefinedColor(3), 0xFFCECE);
    EXPECT_EQ(KVNodeColors::getDefinedColor(7), 0x4080FF);
    // 7 is still a valid index and 8 is not, which pins the upper bound of the table.
    EXPECT_EQ(KVNodeColors::getDefinedColor(8), KVNodeColors::kNoColor);
    EXPECT_EQ(KVNodeColors::getDefinedColors()[0], KVRGBColor(255, 255, 255));
}

TEST(KVNodeColors, RecordRoundTripKeepsNoColour) {
    const KVNodeColors c = someColours();
    std::ostringstream out;
    KVBinStream w(&out);
    ASSERT_EQ(c.write(w), 0);
    const std::string bytes = out.str();
    // Attribute, value, threshold count, three doubles, colour count, three colours: 52 bytes in
    // all.
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 3 * 8 + 4 + 3 * 4);
    uint32_t first;
    // The first colour starts after 4 + 4 + 4 + 24 + 4 = 40 bytes.
    std::memcpy(&first, bytes.data() + 40, 4);
    EXPECT_EQ(first, 0x800000FFu); // saved colours carry the top bit
    std::istringstream in(bytes);
    KVBinStream r(&in);
    KVNodeColors back;
    ASSERT_EQ(back.read(r), 0);
    EXPECT_EQ(back, c);
    EXPECT_EQ(back.getColors()[1], KVNodeColors::kNoColor);
}

TEST(KVNodeColors, OlderRecordsHoldIndexesOfDefinedColours) {
    std::ostringstream out;
    KVBinStream w(&out);
    w.write(int32_t(1));
    w.write(int32_t(0));
    w.write(list<double>({0, 20, 40, 60, 80}));
    // The top bit separates a packed colour from an index. 3 and 0 are looked up in the table,
    // 0x800000FF loses its mark and becomes 0x0000FF, and 8 and 0x7FFFFFFF are indexes beyond the
    // table, so they give no colour.
    w.write(list<int32_t>({3, int32_t(0x800000FF), 8, 0x7FFFFFFF, 0}));
    std::istringstream in(out.str());
    KVBinStream r(&in);
    KVNodeColors c;
    ASSERT_EQ(c.read(r), 0);
    EXPECT_TRUE(same(c.getColors(), {0xFFCECE, 0x0000FF, KVNodeColors::kNoColor,
                                     KVNodeColors::kNoColor, 0xFFFFFF}));
}

TEST(KVNodeColors, TruncatedRecordFails) {
    std::ostringstream out;
    KVBinStream w(&out);
    someColours().write(w);
    const std::string bytes = out.str();
    // Stops one byte short of the full record, the only length that must succeed.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::istringstream in(bytes.substr(0, n));
        KVBinStream r(&in);
        KVNodeColors c;
        EXPECT_NE(c.read(r), 0) << n;
    }
}

TEST(KVNodeColors, CopiesAreIndependent) {
    KVNodeColors a = someColours();
    KVNodeColors b(a);
    KVNodeColors c;
    c = a;
    b.set(9, 9, list<double>({1}), list<int32_t>({1}));
    EXPECT_EQ(a, someColours());
    EXPECT_EQ(c, a);
    EXPECT_NE(b, a);
}

// ---- building options

TEST(KVIndPreferences, FreshSetupOverObjects) {
    // The attribute, weight and unknown-value lists get one entry per object at matching
    // positions, while the sorted list starts empty.
    const T_KVList<int32_t> objects = list<int32_t>({4, 7, 9});
    KVIndPreferences p(&objects);
    T_KVList<int32_t> l;
    T_KVList<double> d;
    ASSERT_EQ(p.get(KVIndPreferences::kAttributes, &l), 0);
    EXPECT_TRUE(same(l, {4, 7, 9}));
    ASSERT_EQ(p.get(KVIndPreferences::kAttributesWeight, &d), 0);
    EXPECT_TRUE(same(d, {1.0, 1.0, 1.0}));
    ASSERT_EQ(p.get(KVIndPreferences::kAttrUnknownIsValue, &l), 0);
    EXPECT_TRUE(same(l, {0, 0, 0}));
    ASSERT_EQ(p.get(KVIndPreferences::kSortedAttributes, &l), 0);
    EXPECT_EQ(l.getCount(), 0);
    int32_t v = 0;
    p.get(KVIndPreferences::kConcept, &v);
    EXPECT_EQ(v, -1);
    p.get(KVIndPreferences::kMaxDepth, &v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(p.getSelector("CONCEPT"), 18);
    // Lookup by key ignores case; an unknown key gives -1.
    EXPECT_EQ(p.getSelector("minexamplepercentatt"), 26);
    EXPECT_EQ(p.getSelector("nothing"), -1);
    ASSERT_NE(p.getRecord(21), nullptr);
    EXPECT_STREQ(p.getRecord(21)->key, "attributesWeight");
    EXPECT_EQ(p.getRecord(21)->type, kPrefReals);
    // The ids run from 0 to 26, so 27 is the first without a record.
    EXPECT_EQ(p.getRecord(27), nullptr);
}

// Every number key: default, what every reader gets after storing 99, and whether that is fixed.
struct NumberKey {
    int id;
    int32_t byDefault;
    int32_t answerAfter99; // -2: the stored value
};

TEST(KVIndPreferences, FixedAnswersKeyByKey) {
    // Row {12, 1, 0} reads: key 12 is stored as 1 by default, yet get answers 0 once 99 is stored.
    // Ids 6 and 16 hold reals and are checked below; 19 to 22 are lists and have no row.
    const NumberKey keys[] = {
        {0, 0, -2},  {1, 1, -2},   {2, 4, -2},  {3, 0, -2}, {4, 0, -2}, {23, 0, 0}, {24, 0, 0},
        {25, 0, 0},  {26, 15, 15}, {5, 1, 1},   {7, 0, -2}, {8, 2, -2}, {9, 1, -2}, {10, 1, 1},
        {11, 1, -2}, {12, 1, 0},   {13, 0, -2}, {14, 1, 0}, {15, 1, 1}, {17, 1, 1}, {18, -1, -2},
    };
    const T_KVList<int32_t> objects;
    KVIndPreferences p(&objects);
    for (const NumberKey& k : keys) {
        // -7 is neither a default nor an answer in the table, so a get that leaves its target
        // untouched would show.
        int32_t stored = -7;
        ASSERT_EQ(p.GPreferences::get(k.id, &stored), 0) << k.id;
        EXPECT_EQ(stored, k.byDefault) << k.id;
        ASSERT_EQ(p.set(k.id, 99), 0) << k.id;
        int32_t seen = -7;
        ASSERT_EQ(p.get(k.id, &seen), 0) << k.id;
        EXPECT_EQ(seen, k.answerAfter99 == -2 ? 99 : k.answerAfter99) << k.id;
        p.GPreferences::get(k.id, &stored);
        EXPECT_EQ(stored, 99) << k.id;
    }
    // For these real keys the default and the fixed answer are both 0.1, so only the qualified get
    // can show that 0.5 was stored.
    for (int id : {6, 16}) {
        double d = 0;
        p.GPreferences::get(id, &d);
        EXPECT_DOUBLE_EQ(d, 0.1) << id;
        ASSERT_EQ(p.set(id, 0.5), 0);
        ASSERT_EQ(p.get(id, &d), 0);
        EXPECT_DOUBLE_EQ(d, 0.1) << id;
        p.GPreferences::get(id, &d);
        EXPECT_DOUBLE_EQ(d, 0.5) << id;
    }

    // Written and read back: the stored values, not the answers.
    KVIndPreferences back(&objects);
    ASSERT_EQ(readFrom(back, bytesOf(p)), 0);
    for (const NumberKey& k : keys) {
        int32_t stored = 0;
        back.GPreferences::get(k.id, &stored);
        EXPECT_EQ(stored, 99) << k.id;
    }
    EXPECT_TRUE(back == p);
}

TEST(KVIndPreferences, TypeMismatchesAnswerOneAndChangeNothing) {
    const T_KVList<int32_t> objects;
    KVIndPreferences p(&objects);
    double d = 3.0;
    int32_t v = 5;
    // Key 18 holds a number and is asked for a real; the next check does the reverse with key 6.
    // Both return 1 and leave the target as it was.
    EXPECT_EQ(p.get(18, &d), 1);
    EXPECT_DOUBLE_EQ(d, 3.0);
    EXPECT_EQ(p.get(6, &v), 1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(p.get(40, &v), 1);
    EXPECT_EQ(p.set(2, 2.5), 1);
    p.get(2, &v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(p.set(1, 7), 0); // a flag takes any value
    p.get(1, &v);
    EXPECT_EQ(v, 7);
    T_KVList<double> reals;
    // Key 20 is a list of integers, so a list of reals is refused both ways.
    EXPECT_EQ(p.set(20, reals), 1);
    EXPECT_EQ(p.get(20, &reals), 1);
    KVNodeColors c;
    EXPECT_EQ(p.get(20, &c), 1);
    EXPECT_EQ(p.set(99, int32_t(1)), 1);
}

TEST(KVIndPreferences, StoredListsAreCopiesAndPointersSeeChanges) {
    const T_KVList<int32_t> objects = list<int32_t>({1, 2});
    KVIndPreferences p(&objects);
    T_KVList<int32_t> mine = list<int32_t>({5, 6, 7});
    ASSERT_EQ(p.set(19, mine), 0);
    mine[0] = 42;
    T_KVList<int32_t> got;
    p.get(19, &got);
    EXPECT_TRUE(same(got, {5, 6, 7}));
    // Given the address of a pointer, get hands out the stored list itself. The push then changes
    // the options without a set: {0, 0} for two objects becomes {0, 0, 1}.
    T_KVList<int32_t>* stored = nullptr;
    ASSERT_EQ(p.get(22, &stored), 0);
    stored->push(1);
    p.get(22, &got);
    EXPECT_TRUE(same(got, {0, 0, 1}));
}

TEST(KVIndPreferences, CopyAndCompare) {
    const T_KVList<int32_t> objects = list<int32_t>({1, 2});
    KVIndPreferences a(&objects);
    a.set(18, 1);
    a.set(2, 9);
    a.set(21, list<double>({0.5, 2.0}));
    // Keys 12 and 6 answer 0 and 0.1 whatever they store. A copy made through the plain get would
    // lose the 3 and the 0.7.
    a.set(12, 3);
    a.set(6, 0.7);
    KVIndPreferences b(&objects, &a);
    EXPECT_TRUE(b == a);
    int32_t v = 0;
    double r = 0;
    b.GPreferences::get(12, &v);
    b.GPreferences::get(6, &r);
    EXPECT_EQ(v, 3); // copies take stored values, not the fixed answers
    EXPECT_DOUBLE_EQ(r, 0.7);
    KVIndPreferences c(a);
    EXPECT_TRUE(c == a);
    // Both sides still answer 0 for key 12, so the comparison can only see the difference in the
    // stored values.
    c.set(12, 4); // a key whose getter gives a fixed answer
    EXPECT_FALSE(c == a);
    KVIndPreferences d(&objects);
    d = c;
    EXPECT_TRUE(d == c);
    const KVTreePreferences other;
    EXPECT_FALSE(a == other);
}

// ---- display options

TEST(KVTreePreferences, FreshDefaultsAndFixedAnswers) {
    KVTreePreferences p;
    int32_t v = 0;
    for (int id : {1, 2, 5, 11, 13, 17, 18}) {
        p.get(id, &v);
        EXPECT_EQ(v, 1) << id;
    }
    p.get(24, &v);
    EXPECT_EQ(v, -1);
    p.get(9, &v);
    EXPECT_EQ(v, 2);
    KVNodeColors c;
    ASSERT_EQ(p.get(20, &c), 0);
    EXPECT_EQ(c.getAttribute(), -1);
    double d;
    EXPECT_EQ(p.get(3, &d), 1);

    // Every number and flag key but three gives its stored value.
    KVTreePreferences q;
    // The table of keys ends with an entry whose id is -1. A second object is used so that p keeps
    // its defaults for the checks after the loop.
    for (const prefRecord* r = q.getPrefRecord(); r->id != -1; ++r) {
        if (r->type != kPrefFlag && r->type != kPrefNumber) continue;
        ASSERT_EQ(q.set(r->id, 99), 0) << r->key;
        q.get(r->id, &v);
        const int32_t expected = r->id == 8 ? 1 : (r->id == 14 || r->id == 15) ? 0 : 99;
        EXPECT_EQ(v, expected) << r->key;
    }

    const struct {
        int id;
        int32_t stored, answer;
    } fixed[] = {{8, 0, 1}, {14, 1, 0}, {15, 5, 0}};
    // Each stored value differs from the fixed answer, so what was saved cannot be mistaken for
    // what get returns.
    for (const auto& k : fixed) {
        ASSERT_EQ(p.set(k.id, k.stored), 0);
        p.get(k.id, &v);
        EXPECT_EQ(v, k.answer) << k.id;
    }
    KVTreePreferences back;
    ASSERT_EQ(readFrom(back, bytesOf(p)), 0);
    for (const auto& k : fixed) {
        back.GPreferences::get(k.id, &v);
        EXPECT_EQ(v, k.stored) << k.id;
    }
}

TEST(KVTreePreferences, CopyFromTakesEveryStoredValue) {
    KVTreePreferences a;
    // Key 8 answers 1 even when 0 is stored, so the 0 found in b later proves that the stored
    // value was copied.
    a.set(8, 0);
    a.set(0, 1);
    a.set(10, list<int32_t>({3, 1}));
    a.set(22, list<int32_t>({0xFF, int32_t(0x020000FF)}));
    a.set(20, someColours());
    KVTreePreferences b(&a);
    EXPECT_TRUE(b == a);
    KVNodeColors c;
    b.get(20, &c);
    EXPECT_EQ(c, someColours());
    int32_t v;
    b.GPreferences::get(8, &v);
    EXPECT_EQ(v, 0);
    b.set(10, list<int32_t>({}));
    T_KVList<int32_t> l;
    a.get(10, &l);
    EXPECT_TRUE(same(l, {3, 1}));

    T_KVList<int32_t>* colours = nullptr;
    ASSERT_EQ(a.get(22, &colours), 0);
    colours->push(0x00FF00); // completing the bar colours in place is saved
    KVTreePreferences back;
    ASSERT_EQ(readFrom(back, bytesOf(a)), 0);
    back.get(22, &l);
    EXPECT_TRUE(same(l, {0xFF, int32_t(0x020000FF), 0x00FF00}));
    EXPECT_TRUE(back == a);
}

// ---- the option record

TEST(GPreferences, RecordInAnyOrderAndCaseWithForeignEntries) {
    // The value of an unknown or mistyped entry must still be consumed according to its type code,
    // otherwise the next key would be read from the middle of it. The count has to match the nine
    // entries below.
    const std::string bytes = RecordWriter()
                                  .count(9)
                                  .colours("oldColouring", someColours()) // unknown key, any type
                                  .number("MAXDEPTH", 1, 7)
                                  .reals("noSuchReals", list<double>({1, 2}))
                                  .number("Concept", 1, 2)
                                  .real("maxDepth", 3.5) // known key, other type: dropped
                                  .numbers("ATTRIBUTES", 4, list<int32_t>({8, 9}))
                                  .numbers("attrUnknownIsValue", 7, list<int32_t>({1, 0}))
                                  .reals("attributesweight", list<double>({0.5, 1.5}))
                                  .number("khi2Threshold", 1, 3) // a real written as a number
                                  .str();
    const T_KVList<int32_t> objects = list<int32_t>({1});
    KVIndPreferences p(&objects);
    ASSERT_EQ(readFrom(p, bytes), 0);
    int32_t v;
    p.get(2, &v);
    EXPECT_EQ(v, 7);
    p.get(18, &v);
    EXPECT_EQ(v, 2);
    T_KVList<int32_t> l;
    p.get(20, &l);
    EXPECT_TRUE(same(l, {8, 9}));
    p.get(22, &l);
    EXPECT_TRUE(same(l, {1, 0}));
    T_KVList<double> d;
    p.get(21, &d);
    EXPECT_TRUE(same(d, {0.5, 1.5}));
    double r;
    // The plain get answers 0.1 in any case; only the stored value shows that the 3 was dropped.
    p.GPreferences::get(6, &r);
    EXPECT_DOUBLE_EQ(r, 0.1);
    p.get(1, &v);
    EXPECT_EQ(v, 1); // not in the record: its default
}

TEST(GPreferences, EmptyOrNegativeCountGivesDefaults) {
    for (int32_t count : {0, -3}) {
        const T_KVList<int32_t> objects = list<int32_t>({1, 2});
        KVIndPreferences p(&objects);
        // Stores something other than the default 4, so that finding 4 afterwards shows read
        // resets the options even when no entry follows. The attribute list comes back empty, not
        // refilled from the objects.
        p.set(2, 11);
        ASSERT_EQ(readFrom(p, RecordWriter().count(count).str()), 0);
        int32_t v;
        p.get(2, &v);
        EXPECT_EQ(v, 4);
        T_KVList<int32_t> l;
        p.get(20, &l);
        EXPECT_EQ(l.getCount(), 0);
    }
}

TEST(GPreferences, UnknownTypeCodeStopsTheRead) {
    // The size of a value with an unknown code cannot be known, so nothing after it can be
    // located. Entries before it are kept (maxDepth is 6) and later ones are not reached (key 4
    // stays 0, not 9).
    for (int32_t type : {8, -1, 1000}) {
        const std::string bytes = RecordWriter()
                                      .count(3)
                                      .number("maxDepth", 1, 6)
                                      .number("concept", type, 5)
                                      .number("minExampleNumber", 1, 9)
                                      .str();
        KVTreePreferences unused;
        const T_KVList<int32_t> objects;
        KVIndPreferences p(&objects);
        EXPECT_EQ(readFrom(p, bytes), 1) << type;
        int32_t v;
        p.get(2, &v);
        EXPECT_EQ(v, 6);
        p.get(4, &v);
        EXPECT_EQ(v, 0);
    }
}

TEST(GPreferences, DamagedRecordsFailWithTheStreamsCode) {
    KVTreePreferences full;
    full.set(20, someColours());
    full.set(22, list<int32_t>({1, 2, 3}));
    full.set(10, list<int32_t>({4}));
    const std::string bytes = bytesOf(full);
    for (size_t n = 0; n < bytes.size(); ++n) {
        KVTreePreferences p;
        EXPECT_NE(readFrom(p, bytes.substr(0, n)), 0) << n;
    }
    // A key length flipped negative or huge.
    std::string bad = bytes;
    // Offset 4 is the length of the first key, just after the entry count, and its fourth byte is
    // the highest on a little-endian machine. The length 6 becomes 0x80000006, which is negative
    // and gives code 4; with 0x10 it becomes 0x10000006, too long, and gives code 3.
    bad[4 + 3] = char(0x80);
    KVTreePreferences p;
    EXPECT_EQ(readFrom(p, bad), 4);
    bad[4 + 3] = char(0x10);
    EXPECT_EQ(readFrom(p, bad), 3);
    // A list count far beyond the data ends in a read failure, not an allocation of it.
    const std::string huge =
        RecordWriter().count(1).head("attributesToShow", 4).count(0x7FFFFFF0).str();
    // In this record the second count call supplies the length of the list, with no elements
    // behind it.
    EXPECT_EQ(readFrom(p, huge), 2);
    // More entries announced than present.
    EXPECT_EQ(readFrom(p, RecordWriter().count(5).number("showId", 0, 1).str()), 2);
    int32_t v;
    p.get(0, &v);
    EXPECT_EQ(v, 1); // what was read before the failure stays
}

TEST(GPreferences, RecordLayout) {
    KVTreePreferences p;
    const std::string bytes = bytesOf(p);
    int32_t count;
    std::memcpy(&count, bytes.data(), 4);
    // Every key is written, even when all of them hold their defaults.
    EXPECT_EQ(count, 30);
    int32_t keyLength;
    std::memcpy(&keyLength, bytes.data() + 4, 4);
    // The length leaves out the terminating zero, although that byte is stored: the key fills
    // bytes 8 to 14, the type starts at 15 and the value at 19.
    EXPECT_EQ(keyLength, 6);
    EXPECT_EQ(bytes.substr(8, 7), std::string("showId\0", 7));
    int32_t type, value;
    std::memcpy(&type, bytes.data() + 15, 4);
    std::memcpy(&value, bytes.data() + 19, 4);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(value, 0);
    const T_KVList<int32_t> objects;
    const KVIndPreferences ind(&objects);
    // The temporary string lives until the end of the full statement, so its data is still valid
    // while memcpy reads it.
    std::memcpy(&count, bytesOf(ind).data(), 4);
    EXPECT_EQ(count, 27);
}

} // namespace
