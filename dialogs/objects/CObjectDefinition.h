#pragma once
// What an object definition dialog reads, checks and writes, without widgets: a deep copy of
// the dictionary of which only the one object's entries change.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "data/KVAttributeArray.h"

class CObjectDefinition {
public:
    enum class Kind { None, Symbolic, Integer, Real, DateTime };
    // The dialog an object of the type opens; None for types that open none.
    static Kind KindOf(int32_t type);

    enum Check { Accepted, InUse, NotStorable };

    // The index must name an object of the dictionary (see IsValidObject).
    CObjectDefinition(long objectIndex, const KVAttributeArray& dictionary);
    static bool IsValidObject(long objectIndex, const KVAttributeArray& dictionary);

    Kind GetKind() const { return KindOf(dictionary.getType(int32_t(objectIndex))); }
    QString Code() const;
    QString Label() const;

    // An object without a known value keeps its bounds reversed: both texts are then empty.
    bool HasKnownRange() const;
    QString MinimumText() const;
    QString MaximumText() const;

    QStringList ValueCodes() const;
    QStringList ValueLabels() const; // as the dictionary copy holds them

    // The object's label: its own (even in another letter case) is accepted, another object's
    // ignoring case is not, nor a text the data cannot hold.
    Check CheckLabel(const QString& label) const;
    // A value label among the list's current labels; the row's own is not compared with it.
    static Check CheckValueLabel(const QStringList& rowLabels, int row, const QString& label);

    // Writes the code and label, and for a symbolic object every value in order; false, with
    // nothing written, when a text cannot be stored.
    bool Store(const QString& code, const QString& label,
               const QStringList& valueCodes = QStringList(),
               const QStringList& valueLabels = QStringList());

    KVAttributeArray dictionary;
    long objectIndex;

private:
    QString boundText(int entry) const;
};
