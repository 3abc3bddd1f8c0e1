/*
 * Keeps the one picture factory, null until set; setting it hands back the former one.
 */
#include "project/KVPictureRecord.h"

namespace {
KVPictureFactory gPictureFactory = nullptr;
}

KVPictureFactory KVSetPictureFactory(KVPictureFactory factory) {
    KVPictureFactory old = gPictureFactory;
    gPictureFactory = factory;
    return old;
}

KVPictureFactory KVGetPictureFactory() {
    return gPictureFactory;
}
