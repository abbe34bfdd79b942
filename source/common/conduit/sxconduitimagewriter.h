#pragma once
// Writes one result file of a conduit run straight through the image-format
// layer: the source photo is read, flattened, brought to the bit depth,
// resolution and colour profile asked for and written in the file type
// asked for. The wizard and the default batch use it until the document
// manager's saver takes the module's edited document in its place.

#include "sxconduitfileoptions.h"
#include "vx/document/VXDoc.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

// A path a peer named for output: absolute, with a parent folder that
// exists, not a folder itself, and free of NUL and control characters.
bool SXConduitIsUsableOutputPath(const QString& path);

// With `useOptions` the file options rule (type 0 keeps the source's
// format); without, the type comes from the target's extension and the
// depth, resolution and profile are the source's (the options' profile
// when the source has none). 0 and the path written, or the failure
// (1005 for an unusable target, 1203 for a type that cannot be written).
VXResult SXConduitWriteImage(const VXQtPath& source, const VXQtPath& target,
                             const SXConduitFileOptions& options, bool useOptions, VXQtPath* written);
// The same from a document already open (the module's edited document);
// `source` names the file it came from (the type kept by file type 0).
VXResult SXConduitWriteDoc(VXDocRef document, const VXQtPath& source, const VXQtPath& target,
                           const SXConduitFileOptions& options, bool useOptions, VXQtPath* written);
