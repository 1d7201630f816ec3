#include "assets/MasterMesh.h"

#include "core/Error.h"
#include "script/ContentFile.h"

ERROR_CODE ReadMeshFile(MasterMesh& /*mesh*/, ContentFile& file)
{
    return BaseError(ERROR_NOT_SUPPORTED, "no reader for '%s' yet", file.Path());
}
