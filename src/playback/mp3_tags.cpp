#include "playback/mp3_tags.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/taglib.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/files.h"
#include "support/paths.h"
#include "support/unique_fd.h"

namespace velmo::player {

namespace {

// TagLib tells of odd files on stderr, where only the player's own failure
// lines belong: what it finds odd shows in what it reads.
class Silent : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void silence_taglib() {
  static Silent silent;
  static const bool set = (TagLib::setDebugListener(&silent), true);
  (void)set;
}

// TagLib 2 takes the frame factory last, 1.x second.
#if TAGLIB_MAJOR_VERSION >= 2
template <typename Source>
std::unique_ptr<TagLib::MPEG::File> opened(Source source) {
  silence_taglib();
  return std::make_unique<TagLib::MPEG::File>(source, false);
}
#else
template <typename Source>
std::unique_ptr<TagLib::MPEG::File> opened(Source source) {
  silence_taglib();
  return std::make_unique<TagLib::MPEG::File>(source, TagLib::ID3v2::FrameFactory::instance(), false);
}
#endif

TagLib::String text_of(const std::string& utf8) { return TagLib::String(utf8, TagLib::String::UTF8); }
std::string utf8_of(const TagLib::String& text) { return text.to8Bit(true); }
TagLib::ByteVector bytes_of(std::string_view bytes) {
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// A TXXX frame ("user text") holds its description as its first field.
std::optional<std::string> track_id_in(TagLib::ID3v2::Tag* tag) {
  if (tag == nullptr) return std::nullopt;
  auto* frame = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, kTrackIdDescription);
  if (frame == nullptr) return std::nullopt;
  const TagLib::StringList fields = frame->fieldList();
  if (fields.size() < 2) return std::nullopt;
  return utf8_of(fields[1]);
}

Mp3Tags tags_in(TagLib::MPEG::File& file) {
  Mp3Tags tags;
  TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag() : nullptr;
  if (tag == nullptr) return tags;
  tags.title = utf8_of(tag->title());
  tags.artist = utf8_of(tag->artist());
  tags.album = utf8_of(tag->album());
  tags.track_id = track_id_in(tag).value_or("");
  const TagLib::ID3v2::FrameList lyrics = tag->frameList("USLT");
  if (!lyrics.isEmpty()) tags.lyrics = utf8_of(lyrics.front()->toString());
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (picture == nullptr || picture->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover) continue;
    const TagLib::ByteVector bytes = picture->picture();
    tags.cover.assign(bytes.data(), bytes.size());
    tags.cover_type = utf8_of(picture->mimeType());
    break;
  }
  return tags;
}

}  // namespace

std::optional<std::string> picture_type(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  return std::nullopt;
}

namespace {

[[noreturn]] void cannot_tag(const std::filesystem::path& path, const std::string& why) {
  throw std::runtime_error("cannot tag " + utf8_from_path(path) + ": " + why);
}

// The file's bytes, through a descriptor that lets its writer keep its own
// open: TagLib opens a file by its path for itself alone on Windows, which
// the partial file a save tags, still open, refuses.
TagLib::ByteVector bytes_in(const std::filesystem::path& path) {
  const UniqueFd file(open_for_reading(path));
  if (!file) cannot_tag(path, std::strerror(errno));
  TagLib::ByteVector bytes;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const std::ptrdiff_t read = read_at(file.get(), buffer.data(), buffer.size(), bytes.size());
    if (read < 0) cannot_tag(path, std::strerror(errno));
    if (read == 0) return bytes;
    bytes.append(TagLib::ByteVector(buffer.data(), static_cast<unsigned int>(read)));
  }
}

void write_back(const std::filesystem::path& path, const TagLib::ByteVector& bytes) {
  const UniqueFd file(open_for_writing(path));
  if (!file || !write_at(file.get(), bytes.data(), bytes.size(), 0) || !set_length(file.get(), bytes.size()))
    cannot_tag(path, std::strerror(errno));
}

}  // namespace

void write_mp3_tags(const std::filesystem::path& path, const Mp3Tags& tags) {
  // Tagged in memory, then written back whole: TagLib would rewrite the
  // whole file in place as well, to make room for the tag at its start.
  TagLib::ByteVectorStream stream(bytes_in(path));
  {
    // The audio properties are not needed: only the tags are touched.
    const std::unique_ptr<TagLib::MPEG::File> opened_file = opened(&stream);
    TagLib::MPEG::File& file = *opened_file;
    if (!file.isValid()) cannot_tag(path, "it cannot be read as an MP3");
    // Whatever frames the file had give way to these alone; its ID3v1 and
    // APE tags go as it is saved.
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    while (!tag->frameList().isEmpty()) tag->removeFrame(tag->frameList().front());
    tag->setTitle(text_of(tags.title));
    tag->setArtist(text_of(tags.artist));
    tag->setAlbum(text_of(tags.album));
    if (!tags.track_id.empty()) {
      tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(
          kTrackIdDescription, TagLib::StringList(text_of(tags.track_id)), TagLib::String::UTF8));
    }
    if (!tags.lyrics.empty()) {
      auto lyrics = std::make_unique<TagLib::ID3v2::UnsynchronizedLyricsFrame>(TagLib::String::UTF8);
      lyrics->setLanguage("XXX");  // the language is not known: the service's lyrics are of any
      lyrics->setText(text_of(tags.lyrics));
      tag->addFrame(lyrics.release());
    }
    if (!tags.cover.empty()) {
      auto cover = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
      cover->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
      cover->setMimeType(text_of(tags.cover_type));
      cover->setPicture(bytes_of(tags.cover));
      cover->setTextEncoding(TagLib::String::UTF8);
      tag->addFrame(cover.release());
    }
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate))
      cannot_tag(path, "its tags cannot be written");
  }
  write_back(path, *stream.data());
}

Mp3Tags read_mp3_tags(std::string_view bytes) {
  TagLib::ByteVector data = bytes_of(bytes);
  TagLib::ByteVectorStream stream(data);
  return tags_in(*opened(&stream));
}

std::optional<std::string> track_id_of(const std::filesystem::path& path) noexcept {
  try {
    const std::unique_ptr<TagLib::MPEG::File> file = opened(path.c_str());
    if (!file->isValid() || !file->hasID3v2Tag()) return std::nullopt;
    return track_id_in(file->ID3v2Tag());
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace velmo::player
