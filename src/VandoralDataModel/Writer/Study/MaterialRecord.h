#pragma once

#include <DataModel/Schema/Materials.h>

#include <string>

namespace Ap::Vdm {

/// The material that a record of the host's database of plastic grades describes: a JSON document of type "tset" that
/// lists numbered properties. Its numbers are taken as they stand, and the whole record is kept in the material's
/// thermoplastic part. What the record lacks, or all of it if it is no such document, reads as zero or the empty text.
VandoralDataModel::Material getMaterial(const std::string& record);

}  // namespace Ap::Vdm
