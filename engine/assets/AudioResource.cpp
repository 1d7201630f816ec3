/*
 * Releases a sound's samples and reads sounds through AudioFile::Load.
 */
#include "assets/AudioResource.h"

#include "assets/AudioFile.h"
#include "script/ContentFile.h"

void AudioResource::ReleaseData()
{
    sampleData.clear();
    // clear alone keeps the buffer's capacity.
    sampleData.shrink_to_fit();
}

ERROR_CODE ReadAudioFile(AudioResource& sound, ContentFile& file) { return AudioFile::Load(&sound, &file, file.Path(), 1); }
