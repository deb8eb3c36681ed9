/*
 * Turns a difference kind into a fixed text; the result is a string literal, so nobody has to free
 * it.
 */
#include <DataModel/Comparison/ObjectDifference.h>

namespace VandoralDataModel {

const char* differenceDescription(DifferenceKind kind) {
    switch (kind) {
        case DifferenceKind::Unknown: return "Unknown";
        case DifferenceKind::AdditionalProperty: return "Additional property in object found.";
        case DifferenceKind::PropertyValueMismatch: return "Property value mismatch found.";
        case DifferenceKind::PropertyTypeMismatch: return "Property type mismatch found.";
        case DifferenceKind::AdditionalObject: return "Additional object found.";
    }
    // Reached by values that are not enumerators, such as 3, the combination of two bits.
    return "";
}

}  // namespace VandoralDataModel
