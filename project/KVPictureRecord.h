// What the project needs of a picture (a chart of the project's data): its name and its record
// in the project file's pictures section. The chart data implements it.
#pragma once

class KVBinStream;
class KVDataBase;
class KVError;
class KVProject;

class KVPictureRecord {
public:
    virtual ~KVPictureRecord() = default;

    // The name the project lists the picture under.
    virtual const char* getName() const = 0;
    virtual void setName(const char* name) = 0;

    // The picture record: 0, or the stream's or the record's code (its message in the
    // collector). A failed read leaves an object the project deletes.
    virtual int write(KVBinStream& out) const = 0;
    virtual int read(KVDataBase* data, KVBinStream& in) = 0;

    // A deep copy (Duplicate); the caller owns it.
    virtual KVPictureRecord* clone() const = 0;
};

// Makes an empty picture reporting into the project's collector; the pictures reader calls it
// once per record. The chart data installs its own; with none, a pictures section that holds
// records cannot be read.
using KVPictureFactory = KVPictureRecord* (*)(KVError* error, KVProject* project);
// Answers the factory it replaces.
KVPictureFactory KVSetPictureFactory(KVPictureFactory factory);
KVPictureFactory KVGetPictureFactory();
