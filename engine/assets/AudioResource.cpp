#include "assets/AudioResource.h"

#include "core/Error.h"
#include "script/ContentFile.h"

ERROR_CODE ReadAudioFile(AudioResource& /*sound*/, ContentFile& file)
{
    return BaseError(ERROR_NOT_SUPPORTED, "no reader for '%s' yet", file.Path());
}
