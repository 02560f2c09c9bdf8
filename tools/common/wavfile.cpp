#include "wavfile.h"

#include "destination.h"

#include <sys/stat.h>

namespace
{
int chunkname (const char* name)
{
    return (int) juce::ByteOrder::littleEndianInt (name);
}

// What the chunks of a WAV say, walked as careful readers walk them: the format comes before the audio, and no
// chunk before the audio runs past the end of the file. The size the RIFF header gives is not trusted (a recording
// cut off before its header was finished may say 0), so the walk goes to the end of the file.
struct wavlayout
{
    juce::uint32 riffsize = 0;
    juce::int64 datastart = -1; // just after the data chunk's header
    juce::String problem;
};

wavlayout walk (juce::InputStream& in)
{
    wavlayout w;
    const auto total = in.getTotalLength();
    const int riff = in.readInt();
    w.riffsize = (juce::uint32) in.readInt();
    if ((riff != chunkname ("RIFF") && riff != chunkname ("RF64")) || in.readInt() != chunkname ("WAVE"))
    {
        w.problem = "is not a WAV file this can read";
        return w;
    }
    bool format = false;
    while (in.getPosition() + 8 <= total)
    {
        const int type = in.readInt();
        const auto size = (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        if (type == chunkname ("data"))
        {
            if (! format)
                w.problem = "has its audio before its format chunk: it is damaged";
            else
                w.datastart = start;
            return w;
        }
        format = format || type == chunkname ("fmt ");
        if (start + (juce::int64) size > total)
        {
            w.problem = "has a chunk that runs past the end of the file before its audio: it is damaged";
            return w;
        }
        in.setPosition (start + size + (size & 1));
    }
    w.problem = "holds no audio (no data chunk where its chunks lead)";
    return w;
}

// A WAV's bytes with another RIFF size in its header: JUCE's reader looks for the chunks only within the size the
// header gives.
class riffsizemended : public juce::InputStream
{
public:
    riffsizemended (std::unique_ptr<juce::InputStream> in, juce::uint32 size) : source (std::move (in)), riffsize (size) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const auto from = source->getPosition();
        const int got = source->read (destination, bytes);
        for (juce::int64 p = std::max<juce::int64> (from, 4); p < std::min<juce::int64> (from + got, 8); ++p)
            static_cast<char*> (destination)[p - from] = (char) ((riffsize >> (8 * (p - 4))) & 0xff);
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    juce::uint32 riffsize;
};
} // namespace

wavreader::wavreader (std::unique_ptr<juce::AudioFormatReader> r, juce::int64 frames)
    : reader (std::move (r)), held (frames)
{
}

std::unique_ptr<wavreader> wavreader::open (const juce::File& file, juce::String& error)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }
    const auto layout = walk (*stream);
    const auto start = layout.datastart;
    const auto size = stream->getTotalLength();
    if (layout.problem.isNotEmpty())
    {
        error = file.getFullPathName() + " " + layout.problem;
        return nullptr;
    }
    stream->setPosition (0);
    std::unique_ptr<juce::InputStream> in (stream.release());
    // A RIFF size that ends before the audio starts (0, from a recording cut off early) is read as the whole file.
    if (layout.riffsize != 0xFFFFFFFF && (juce::int64) layout.riffsize + 8 < start)
        in = std::make_unique<riffsizemended> (std::move (in), (juce::uint32) std::min<juce::int64> (size - 8, 0xFFFFFFFE));

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (in.release(), true));
    if (reader == nullptr)
    {
        error = file.getFullPathName() + " is not a WAV file this can read";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 16)
    {
        error = "a WAV of 1 to 16 channels is needed; " + file.getFileName() + " has " + juce::String (reader->numChannels);
        return nullptr;
    }
    if (reader->sampleRate < 1000.0)
    {
        error = file.getFileName() + " has a sample rate that is not usable (" + juce::String (reader->sampleRate) + " Hz)";
        return nullptr;
    }

    // Only the frames whose bytes are in the file count: the length the header claims, limited by the bytes from the
    // data chunk's start to the end of the file. Reading cannot tell, as the reader hands out silence past the end
    // of the file and calls that success. A WAV that wraps compressed data (the reader is then another format's)
    // has no fixed frame size, and its decoder knows its length.
    juce::int64 frames = reader->lengthInSamples;
    const auto framebytes = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
    if (reader->getFormatName() == format.getFormatName() && framebytes > 0)
        frames = std::min (frames, std::max<juce::int64> (0, size - start) / framebytes);
    return std::unique_ptr<wavreader> (new wavreader (std::move (reader), frames));
}

bool wavreader::read (juce::AudioBuffer<float>& block, int count)
{
    if (count < 0 || count > held - position || ! reader->read (&block, 0, count, position, true, true))
        return false;
    position += count;
    return true;
}

wavwriter::wavwriter (const juce::File& file) : destination (file), temporary (file, juce::TemporaryFile::useHiddenFile)
{
}

wavwriter::~wavwriter()
{
    interruptcleanup::release();
}

std::unique_ptr<wavwriter> wavwriter::open (const juce::File& file, int channels, double rate, juce::String& error)
{
    const auto target = outputdestination (file, error);
    if (! target)
        return nullptr;
    std::unique_ptr<wavwriter> w (new wavwriter (*target));
    // Watched before it exists, so that no moment of its life is without the cleanup.
    interruptcleanup::watch (w->temporary.getFile());
    auto out = std::make_unique<juce::FileOutputStream> (w->temporary.getFile());
    if (out->failedToOpen())
    {
        error = "cannot write " + file.getFullPathName() + ": " + out->getStatus().getErrorMessage();
        return nullptr;
    }
    juce::WavAudioFormat format;
    w->writer.reset (format.createWriterFor (out.get(), rate, (unsigned) channels, 32, {}, 0));
    if (w->writer == nullptr)
    {
        error = "cannot write a WAV of " + juce::String (channels) + " channels at " + juce::String (rate) + " Hz";
        return nullptr;
    }
    w->stream = out.release(); // the writer owns it now
    return w;
}

juce::String wavwriter::failed (const juce::String& doing) const
{
    const auto status = stream->getStatus();
    return doing + " " + destination.getFullPathName() + " failed"
           + (status.failed() ? ": " + status.getErrorMessage() : juce::String());
}

bool wavwriter::write (const juce::AudioBuffer<float>& block, juce::String& error)
{
    if (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
        return true;
    error = failed ("writing");
    return false;
}

bool wavwriter::finish (juce::String& error)
{
    // The header now holds the length; then all goes to the disk. A write cut short is not always an error of the
    // stream, but it leaves the file shorter than the stream's position.
    const bool headed = writer->flush();
    const auto end = stream->getPosition();
    stream->flush();
    const bool whole = headed && stream->getStatus().wasOk() && temporary.getFile().getSize() == end;
    if (! whole)
        error = failed ("finishing");
    writer.reset();
    stream = nullptr;
    if (! whole)
        return false;

    // The new file takes the place of the old one as it was: readable by those who could read it before.
    struct stat old {};
    if (stat (destination.getFullPathName().toRawUTF8(), &old) == 0)
        chmod (temporary.getFile().getFullPathName().toRawUTF8(), old.st_mode & 07777);
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + destination.getFullPathName();
        return false;
    }
    return true;
}

std::optional<wavaudio> readwav (const juce::File& file, juce::String& error)
{
    auto reader = wavreader::open (file, error);
    if (reader == nullptr)
        return std::nullopt;
    if (reader->frames() > (juce::int64) std::numeric_limits<int>::max() / 2)
    {
        error = file.getFileName() + " is too long to hold in memory";
        return std::nullopt;
    }
    wavaudio audio;
    audio.rate = reader->rate();
    audio.samples.setSize (reader->channels(), (int) reader->frames());
    if (! reader->read (audio.samples, (int) reader->frames()))
    {
        error = "cannot read the samples of " + file.getFullPathName();
        return std::nullopt;
    }
    return audio;
}

bool writewav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, juce::String& error)
{
    auto writer = wavwriter::open (file, samples.getNumChannels(), rate, error);
    return writer != nullptr && writer->write (samples, error) && writer->finish (error);
}
