#include <gtest/gtest.h>

#include <string>

#include "data/KVOleDate.h"

// A date of four-two-two digits alone is read at once; a leading blank takes the general
// reading, so each text must read the same with and without one, in every mode.
TEST(KVOleDate, DatesReadAtOnceAsInTheGeneralReading) {
    const struct {
        const char* text;
        int read; // in date-only mode
        double value;
    } cases[] = {
        {"1899-12-30", 1, 0},
        {"1999-12-31", 1, 36525},
        {"1999/12/31", 1, 36525},
        {"1999.12.31", 1, 36525},
        {"2000-02-29", 1, 36585},
        {"1800-01-01", 1, -36522},
        {"0100-01-01", 1, -657434},
        {"9999-12-31", 1, 2958465},
        {"2001-02-29", 0, 0},
        {"1900-02-29", 0, 0},
        {"0099-12-31", 0, 0},
        {"2001-13-01", 0, 0},
        {"2001-00-10", 0, 0},
        {"2001-01-00", 0, 0},
        {"2001-01-32", 0, 0},
        {"2001-02/03", 0, 0},
        {"2001-2-3", 1, 36925},
        {"2001-02-03 ", 1, 36925},
        {"2001-02-031", 0, 0},
        {"2001-02-0", 0, 0},
        {"2001-02-", 0, 0},
        {"2001", 0, 0},
        {"", 0, 0},
        {"2001-02-03 12:00", 1, 36925},
        {"12:30", 0, 0},
    };
    for (const auto& c : cases) {
        for (int parts : {kKVOleDateOnly, kKVOleDateAndTime, kKVOleTimeOnly}) {
            double fast = -1, general = -1;
            const int read = KVOleDateParse(c.text, parts, fast);
            const std::string blank = std::string(" ") + c.text;
            EXPECT_EQ(read, KVOleDateParse(blank.c_str(), parts, general)) << c.text << parts;
            if (read) {
                EXPECT_EQ(fast, general) << c.text << parts;
            }
        }
        double value = -1;
        EXPECT_EQ(KVOleDateParse(c.text, kKVOleDateOnly, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
