#include "assets/Texture.h"

#include "core/Error.h"
#include "script/ContentFile.h"

ERROR_CODE ReadTextureFile(Texture& /*texture*/, ContentFile& file, int /*scale*/)
{
    return BaseError(ERROR_NOT_SUPPORTED, "no reader for '%s' yet", file.Path());
}
