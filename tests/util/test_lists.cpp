/*
 * Tests the list classes for pointers, strings, plain values and owned objects. They grow by a
 * fixed step and can be copied from a given index on. They differ in ownership: pointer lists
 * leave their items alone, string lists keep copies of the text, and the delete lists destroy what
 * they hold. Counted keeps a tally of live objects, so a leak or an extra delete appears as a
 * wrong number.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "util/KVPtrList.h"
#include "util/KVSortStrList.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

namespace {
// Supplies distinct addresses; the tests compare the pointers and never read the ints.
int gItem[64];
void* item(int i) {
    return &gItem[i];
}
} // namespace

TEST(KVPtrList, GrowsByStep) {
    KVPtrList l;
    for (int i = 0; i < 16; ++i)
        l.add(item(i));
    EXPECT_EQ(l.getCapacity(), 16);
    l.add(item(16));
    EXPECT_EQ(l.getCapacity(), 32);
    EXPECT_EQ(l.getCount(), 17);
    KVPtrList c;
    void* many[20];
    for (int i = 0; i < 20; ++i)
        many[i] = item(i);
    c.concat(many, 20);
    // A block added at once gets its own size plus one step, 20 + 16 = 36, and is not rounded to a
    // multiple of 16.
    EXPECT_EQ(c.getCapacity(), 36);
    EXPECT_EQ(c[19], item(19));
}

TEST(KVPtrList, CopyFromIndex) {
    KVPtrList ten;
    for (int i = 0; i < 10; ++i)
        ten.add(item(i));
    // The copy starts at index 3, giving 10 - 3 = 7 items but still room for a full step of 16. A
    // longer list, as below, gets exactly its count.
    KVPtrList part(ten, 3);
    EXPECT_EQ(part.getCount(), 7);
    EXPECT_EQ(part.getCapacity(), 16);
    EXPECT_EQ(part[0], item(3));
    KVPtrList forty;
    for (int i = 0; i < 40; ++i)
        forty.add(item(i));
    KVPtrList all(forty);
    EXPECT_EQ(all.getCapacity(), 40);
    // A start index past the end gives an empty list.
    KVPtrList past(ten, 12);
    EXPECT_EQ(past.getCount(), 0);
}

TEST(KVPtrList, InsertRemoveReplace) {
    KVPtrList l;
    for (int i = 0; i < 5; ++i)
        l.add(item(i));
    l.insert(item(9), 2);
    EXPECT_EQ(l[2], item(9));
    EXPECT_EQ(l[3], item(2));
    l.remove(item(9));
    EXPECT_EQ(l.find(item(9)), -1);
    EXPECT_EQ(l.getCount(), 5);
    l.removeIndex(5); // out of range: nothing
    EXPECT_EQ(l.getCount(), 5);
    l.removeIndex(0);
    EXPECT_EQ(l[0], item(1));
    l.replaceIndex(item(7), 3);
    EXPECT_EQ(l.last(), item(7));
    // The list now holds items 1, 2, 3 and 7, so index 4 is one past the end and nothing is
    // replaced or appended.
    l.replaceIndex(item(8), 4);
    EXPECT_EQ(l.on(item(8)), 0);
    EXPECT_EQ(l.pop(), item(7));
    EXPECT_EQ(l.getCount(), 3);
    l = l;
    EXPECT_EQ(l.getCount(), 3);
    // Source and target are the same list, so the number of items to copy must be fixed before the
    // count grows. The result is 1, 2, 3, 1, 2, 3.
    l.concat(l);
    EXPECT_EQ(l.getCount(), 6);
    EXPECT_EQ(l[3], item(1));
}

TEST(KVPtrList, AllocClearsNewSlots) {
    KVPtrList l;
    l.add(item(1));
    // alloc raises the count as well as the capacity, so the new slots are valid items and must
    // read as null.
    l.alloc(40);
    EXPECT_EQ(l.getCount(), 40);
    EXPECT_EQ(l.getCapacity(), 40);
    EXPECT_EQ(l[0], item(1));
    for (int i = 1; i < 40; ++i)
        EXPECT_EQ(l[i], nullptr);
}

TEST(KVPtrList, StreamOutput) {
    KVPtrList l;
    std::ostringstream o;
    o << l;
    EXPECT_EQ(o.str(), "");
    T_KVList<int32_t> v;
    v.push(1);
    v.push(-2);
    std::ostringstream o2;
    o2 << v;
    EXPECT_EQ(o2.str(), "1, -2");
}

TEST(KVStrList, OwnsCopiesAndSearchesIgnoringCase) {
    KVStrList l;
    char buf[] = "Alpha";
    l.add(buf);
    // Changing the caller's buffer must not reach the list, which holds its own copy.
    buf[0] = 'X';
    // The null pointer ends the variable argument list and must always be given.
    l.addva("beta", "Gamma", nullptr);
    EXPECT_STREQ(l[0], "Alpha");
    EXPECT_EQ(l.find("GAMMA"), 2);
    EXPECT_EQ(l.caseOn("ALPHA"), 1);
    EXPECT_EQ(l.on("ALPHA"), 0);
    EXPECT_EQ(l.on("Alpha"), 1);
    l.remove("BETA");
    EXPECT_EQ(l.getCount(), 2);
    // The new text is the very string being replaced, so it has to be copied before the old one is
    // freed.
    l.replaceIndex(l[0], 0); // replacing by its own text
    EXPECT_STREQ(l[0], "Alpha");
    l.removeIndex(7);
    EXPECT_EQ(l.getCount(), 2);
}

TEST(KVStrList, EqualityIgnoresCase) {
    KVStrList a, b;
    a.set("One", "two", nullptr);
    b.set("ONE", "Two", nullptr);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == a);
    b.add("three");
    EXPECT_TRUE(a != b);
}

TEST(KVStrList, CopiesAreDeep) {
    KVStrList a;
    a.set("a", "b", "c", nullptr);
    KVStrList tail(a, 1);
    ASSERT_EQ(tail.getCount(), 2);
    EXPECT_NE(tail[0], a[1]);
    EXPECT_STREQ(tail[0], "b");
    KVStrList c;
    c.add("old");
    c = a;
    // Emptying the source shows that the assigned list does not share its strings.
    a.clear();
    EXPECT_EQ(c.getCount(), 3);
    EXPECT_STREQ(c[2], "c");
    // Self-assignment must not free the strings before copying them.
    c = c;
    EXPECT_EQ(c.getCount(), 3);
}

TEST(KVStrList, TrueClearAndDetach) {
    KVStrList l;
    l.add("x");
    // trueClear gives up the array too, so the next add starts again with one step of 16.
    l.trueClear();
    EXPECT_EQ(l.getCapacity(), 0);
    l.add("y");
    EXPECT_EQ(l.getCapacity(), 16);
    // The array and the count have to be fetched before detach, which resets the list without
    // freeing anything. From then on the caller frees each string with KVStrFree and the array
    // with free.
    char** taken = l.getList();
    int32_t n = l.getCount();
    l.detach();
    EXPECT_EQ(l.getCount(), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(taken[0], "y");
    KVStrFree(taken[0]);
    std::free(taken);
}

TEST(KVStrList, PutSeparators) {
    KVStrList l;
    std::ostringstream e;
    KVPutComma(e, l);
    EXPECT_EQ(e.str(), "");
    l.add("a");
    std::ostringstream one;
    KVPutComma(one, l);
    EXPECT_EQ(one.str(), "a");
    l.add("b");
    std::ostringstream two, sp;
    KVPutComma(two, l);
    sp << l;
    EXPECT_EQ(two.str(), "a, b");
    EXPECT_EQ(sp.str(), "a b");
}

namespace {
// Returns 1 and sets the text for a known id; for others it returns 0 and leaves the text
// untouched.
int testLoader(unsigned id, cstr& text) {
    switch (id) {
    case 1:
        text = "x,y,";
        return 1;
    case 2:
        text = "b|A|a";
        return 1;
    case 3:
        text = "";
        return 1;
    default:
        return 0;
    }
}
} // namespace

TEST(KVStrList, LoadStringSplitsResources) {
    // The loader is one setting shared by all lists, so the previous one is kept and put back at
    // the end.
    KVStringResourceLoader old = KVGetStringResourceLoader();
    KVSetStringResourceLoader(nullptr);
    KVStrList l;
    l.add("stale");
    l.loadString(1, ',');
    EXPECT_EQ(l.getCount(), 0); // no resources without a loader

    KVSetStringResourceLoader(testLoader);
    l.loadString(1, ',');
    // A separator at the end starts one more piece, so "x,y," gives "x", "y" and an empty string.
    ASSERT_EQ(l.getCount(), 3);
    EXPECT_STREQ(l[0], "x");
    EXPECT_STREQ(l[1], "y");
    EXPECT_STREQ(l[2], "");
    l.loadString(99, ',');
    // With a loader set, an unknown id gives one empty string, whereas without a loader the list
    // ends up empty. Either way the old content is gone.
    ASSERT_EQ(l.getCount(), 1);
    EXPECT_STREQ(l[0], "");

    KVSortStrList s;
    s.loadString(2, '|'); // pieces go through the ordered add
    ASSERT_EQ(s.getCount(), 3);
    EXPECT_STREQ(s[0], "a");
    EXPECT_STREQ(s[1], "A");
    EXPECT_STREQ(s[2], "b");
    KVSetStringResourceLoader(old);
}

TEST(KVSortStrList, Orders) {
    KVSortStrList byLength;
    // Set before adding, because items are placed in order as they arrive. Mode 1 puts shorter
    // strings first and sorts equal lengths alphabetically, so "ab" precedes "bb".
    byLength.setSort(1);
    byLength.addva("bb", "a", "ab", nullptr);
    EXPECT_STREQ(byLength[0], "a");
    EXPECT_STREQ(byLength[1], "ab");
    EXPECT_STREQ(byLength[2], "bb");
    KVSortStrList alpha;
    alpha.addva("b", "A", "a", nullptr);
    // Case is ignored at first and breaks ties with lower case in front, the reverse of ASCII
    // order.
    EXPECT_STREQ(alpha[0], "a");
    EXPECT_STREQ(alpha[1], "A");
    EXPECT_STREQ(alpha[2], "b");
    KVSortStrList copy(byLength);
    EXPECT_EQ(copy.getSort(), 1);
    KVSortStrList assigned;
    assigned = byLength;
    EXPECT_EQ(assigned.getSort(), 0); // assignment copies strings, not the mode
}

TEST(T_KVList, ValuesGrowCopyAndShift) {
    T_KVList<double> l;
    for (int i = 0; i < 17; ++i)
        l.push(i * 0.5);
    EXPECT_EQ(l.getCapacity(), 32);
    l.insert(-1.0, 0);
    EXPECT_EQ(l[0], -1.0);
    EXPECT_EQ(l[1], 0.0);
    l.removeIndex(0);
    // Multiples of 0.5 are exact in binary, so searching by equality is reliable here: 3 * 0.5 =
    // 1.5.
    EXPECT_EQ(l.find(1.5), 3);
    EXPECT_EQ(l.find(99.0), -1);
    T_KVList<double> c(l, 10);
    EXPECT_EQ(c.getCount(), 7);
    EXPECT_EQ(c.getCapacity(), 16);
    c = l;
    EXPECT_EQ(c.getCount(), 17);
    c = c;
    EXPECT_EQ(c[16], 8.0);
    T_KVList<int32_t> z;
    z.push(4);
    // The existing value survives, and the added slots are zero and not uninitialized.
    z.alloc(20);
    EXPECT_EQ(z[0], 4);
    EXPECT_EQ(z[19], 0);
}

namespace {
struct Counted {
    static int alive;
    int value;
    explicit Counted(int v) : value(v) { ++alive; }
    // Copies must be counted as well; the implicit copy constructor would skip the increment and
    // the tally would drop below zero.
    Counted(const Counted& o) : value(o.value) { ++alive; }
    virtual ~Counted() { --alive; }
};
int Counted::alive = 0;
} // namespace

// A list that takes a malloc'd buffer owns it: it keeps the filled values, grows past the room
// by its step and frees it (the sanitizers see a leak or a double free).
TEST(T_KVList, AdoptsABuffer) {
    T_KVList<int32_t> list(4, 2);
    list.push(9);
    // Has to come from malloc, because the list frees the buffer with its own storage. The 9
    // pushed before is dropped on adoption.
    auto* items = static_cast<int32_t*>(std::malloc(3 * sizeof(int32_t)));
    ASSERT_NE(items, nullptr);
    items[0] = 5, items[1] = 6;
    list.adopt(items, 2, 3);
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getCapacity(), 3);
    EXPECT_EQ(list.getList(), items);
    // The 7 fills the third slot, and the 8 needs room, so the capacity grows by the list's step
    // of 2 from 3 to 5.
    for (int32_t v : {7, 8})
        list.push(v);
    ASSERT_EQ(list.getCount(), 4);
    EXPECT_EQ(list.getCapacity(), 5);
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ(list[3], 8);
}

TEST(T_KVDeleteList, DeletesOwnedAndCopiesDeep) {
    {
        T_KVDeleteList<Counted> l;
        l.add(new Counted(1));
        l.add(new Counted(2));
        l.alloc(5); // null slots are skipped when deleting
        T_KVDeleteList<Counted> copy(l);
        // Two originals and two copies; the three null slots add none.
        EXPECT_EQ(Counted::alive, 4);
        EXPECT_NE(copy[0], l[0]);
        EXPECT_EQ(copy[1]->value, 2);
        EXPECT_EQ(copy[4], nullptr);
        copy = copy;
        EXPECT_EQ(Counted::alive, 4);
        T_KVDeleteList<Counted> other;
        other.add(new Counted(9));
        // The assignment deletes the object with 9 and copies two from l, so the tally goes from 5
        // to 6.
        other = l;
        EXPECT_EQ(Counted::alive, 6);
        other.clear();
        EXPECT_EQ(other.getCount(), 0);
        EXPECT_EQ(Counted::alive, 4);
    }
    EXPECT_EQ(Counted::alive, 0);
    {
        // Elements here need not be copied, so the list can also hold other lists.
        T_KVDeleteListNoCopy<Counted> n;
        n.add(new Counted(3));
        T_KVDeleteListNoCopy<T_KVList<double>> lists;
        lists.add(new T_KVList<double>());
        lists[0]->push(1.0);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(T_KVPtrList, TypedAndNotOwning) {
    // These live on the stack, so a list that deleted its items would break; the tally must still
    // be 2 after it is gone.
    Counted a(1), b(2);
    {
        T_KVPtrList<Counted> l;
        l.add(&a);
        l.insert(&b, 0);
        EXPECT_EQ(l[0], &b);
        EXPECT_EQ(l.find(&a), 1);
        EXPECT_EQ(l.last()->value, 1);
    }
    EXPECT_EQ(Counted::alive, 2);
}

TEST(T_KVListRef, AddAndRemoveByValue) {
    struct Rec {
        int a, b;
        bool operator==(const Rec& o) const { return a == o.a && b == o.b; }
    };
    T_KVListRef<Rec> l;
    for (int i = 0; i < 20; ++i)
        l.add(Rec{i, -i});
    // Removal goes by operator==, not by address. Later items move down, so index 3 then holds the
    // record with 4.
    l.remove(Rec{3, -3});
    EXPECT_EQ(l.getCount(), 19);
    EXPECT_EQ(l[3].a, 4);
    // Only one of the two fields matches, so nothing is removed.
    l.remove(Rec{3, 0});
    EXPECT_EQ(l.getCount(), 19);
    T_KVListRef<Rec> c(l);
    EXPECT_EQ(c[18].a, 19);
}
