#pragma once

#include <cstdint>

class KVSasStream;

// The kind of a SAS variable as the readers see it; the file says only numeric or
// character, the format name makes a numeric one a date, a time or a date and time.
enum KVSasType : int32_t {
    kSasNumeric = 0,
    kSasCharacter = 1,
    kSasDate = 2,
    kSasTime = 3,
    kSasDateTime = 4,
};

// One variable of a SAS file. Each file layout reads its own descriptor record.
class KVSasDescription {
public:
    // A numeric value holds at most the 8 bytes of a double.
    static constexpr int32_t kMaxNumericLength = 8;

    KVSasDescription() = default;
    virtual ~KVSasDescription() = default;
    KVSasDescription(const KVSasDescription&) = default;
    KVSasDescription& operator=(const KVSasDescription&) = default;

    // Fills the descriptor from the stream at its position: 0, -1 when the stream ends or
    // fails, 1 when the content is refused.
    virtual int read(KVSasStream& in) = 0;

    int32_t getLength() const { return length; }
    int32_t getPos() const { return position; }
    KVSasType getType() const { return type; }
    const char* getName() const { return name; }
    int32_t getHandle() const { return handle - 1; }
    void setHandle(int32_t index) { handle = index + 1; }
    const char* getLabel() const { return label; }
    const char* getFormat() const { return format; }

protected:
    // The kind from the file's numeric flag and the format name as stored.
    void setKind(bool numeric);
    // 1 when the length cannot be a value of the kind (zero, or a number over 8 bytes).
    int refusesLength() const;

    KVSasType type = kSasNumeric;
    int32_t length = 0;
    int32_t handle = 0;
    char name[9] = {};
    int32_t formatLength = 0;
    int32_t formatDecimals = 0;
    int32_t position = 0;
    char label[41] = {};
    char format[9] = {};
};
