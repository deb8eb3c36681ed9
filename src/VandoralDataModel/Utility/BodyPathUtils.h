#pragma once

#include <host/Base/ObjectPath.h>
#include <host/Design/Traversal.h>

/// The path of a body is that of its component followed by the body's collection and the body or, where an override
/// replaces the body, by the override and the overriding body.
///
/// Each function takes the component's path from the path or occurrence that it is given, and leaves its output alone
/// when it fails. A `context` may be null; if not, it may be moved to the path's occurrence.
namespace Ap::Vdm::BodyPathUtils {

using BodyRef = Pl::StrongRef<Pl::BREP::Body>;
using Context = Pl::Comp::ComponentTraversalContext;

/// Goes through an override only for an overriding body, and fails when none applies to it there.
bool makeBodyObjectPath(const Pl::ObjectPath& input, const BodyRef& body, Pl::ObjectPath& output, Context* context);
bool makeBodyObjectPath(const Pl::Comp::BaseOccurrencePath& occurrence, const BodyRef& body, Pl::ObjectPath& output,
                        Context* context);
bool makeBodyObjectPath(Pl::ObjectPath& path, const BodyRef& body, Context* context);

/// Goes through an override whenever one applies to the body.
bool makeBodyObjectPathAfterOverrides(const Pl::ObjectPath& input, const BodyRef& body, Pl::ObjectPath& output,
                                      Context* context);
bool makeBodyObjectPathAfterOverrides(const Pl::Comp::BaseOccurrencePath& occurrence, const BodyRef& body,
                                      Pl::ObjectPath& output, Context* context);
bool makeBodyObjectPathAfterOverrides(Pl::ObjectPath& path, const BodyRef& body, Context* context);

/// Whether the root component suppresses an occurrence on the path, the body at its end, or every body of the
/// collection at its end.
bool isModelPathSuppressed(const Pl::ObjectPath& path);

}  // namespace Ap::Vdm::BodyPathUtils
