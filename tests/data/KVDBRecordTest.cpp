#include "data/KVDBRecord.h"

#include <gtest/gtest.h>

#include "DataFileFixture.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"

using namespace fixture;

namespace {

class DBRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string file = path("cursor.vrd");
        KVAttributeArray dict = dictionary({{"A", 0, {"x", "y"}}, {"B", 3, {}, -2, 1.5}});
        writeBytes(file, dataFileBytes(dict, {{0, 1.5}, {1, kUnknown}, {kUnknown, -2}}));
        ASSERT_EQ(m_db.create(dict, file.c_str()), 0);
        m_db.getAttributes(m_objects);
        ASSERT_EQ(m_cursor.open(0, m_objects, 0), 0);
    }
    KVError m_error;
    KVDataBase m_db{&m_error};
    T_KVList<int32_t> m_objects;
    KVDBRecord m_cursor{&m_db};
};

TEST_F(DBRecordTest, RowsStartWithTheRecordNumber) {
    KVStrList row;
    ASSERT_EQ(m_cursor.get(row), 0);
    ASSERT_EQ(row.getCount(), 3);
    EXPECT_STREQ(row[0], "1");
    EXPECT_STREQ(row[1], "x");
    EXPECT_STREQ(row[2], "1.5");
    m_cursor.move(KVDBRecord::kNext);
    ASSERT_EQ(m_cursor.get(row), 0);
    EXPECT_STREQ(row[0], "2");
    EXPECT_STREQ(row[2], ""); // unknown Real
}

TEST_F(DBRecordTest, MovesAndBounds) {
    int32_t pos = -1;
    EXPECT_EQ(m_cursor.move(KVDBRecord::kLast), 0);
    EXPECT_EQ(m_cursor.getAbsolutePosition(pos), 0);
    EXPECT_EQ(pos, 2);
    m_cursor.move(KVDBRecord::kNext);
    EXPECT_EQ(m_cursor.eof(), 1);
    EXPECT_EQ(m_cursor.getAbsolutePosition(pos), 1);
    EXPECT_EQ(pos, 3);
    KVStrList row;
    EXPECT_NE(m_cursor.get(row), 0);
    EXPECT_EQ(m_cursor.moveAbsolute(-1), 1);
    EXPECT_EQ(m_cursor.bof(), 1);
    EXPECT_EQ(m_cursor.moveAbsolute(2), 0);
    EXPECT_EQ(m_cursor.moveRelative(-10), 0);
    EXPECT_EQ(m_cursor.getAbsolutePosition(pos), 1);
    EXPECT_EQ(pos, -8);
    EXPECT_EQ(m_cursor.move(7), 0);
    m_cursor.getAbsolutePosition(pos);
    EXPECT_EQ(pos, -8);
    m_cursor.move(KVDBRecord::kFirst);
    m_cursor.move(KVDBRecord::kPrevious);
    EXPECT_EQ(m_cursor.bof(), 1);
}

TEST_F(DBRecordTest, OpenOfAnUnknownSetFailsThroughTheBase) {
    EXPECT_EQ(m_cursor.open(4, m_objects, 0), KVDataBase::kUnknownSet);
    EXPECT_EQ(m_error.getMessages().getCount(), 1);
    KVDBRecord copy(m_cursor);
    EXPECT_EQ(copy.getError(), &m_error);
}

} // namespace
