#include "foundation/BinaryData.h"
#include "foundation/System.h"

// Kept apart from the other streams so that only users of bundle resources link the system layer.
BinaryResourceReader::BinaryResourceReader(const std::string& resourceName)
    : BinaryDataReader(createResourceStream(resourceName)) {}
