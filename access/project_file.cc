#include "access/project_file.h"

#include <fstream>
#include <mutex>
#include <new>
#include <vector>

#include "halvex/halvex.h"
#include "shared/message_sink.h"
#include "shared/misc_file.h"
#include "shared/platform.h"

namespace {

// Caption of the loader's messages: the library's own name.
constexpr const char* kLibraryTitle = "vorn_halvex";
// Where a project file names the database directory.
constexpr const char* kSection = "Halvex";
constexpr const char* kKey = "HalvexDir";
// The path library and its entry.
constexpr const char* kPathLibrary = "HighSpeedPaths";
constexpr const char* kPathEntry = "GetHighSpeedPathsFactory";

// The loader's boxes: an OK button, owned by the host's main window.
void ShowLoaderMessage(const std::string& text) {
  vorn::ShowMessage(vorn::MessageRequest{kLibraryTitle, text.c_str(), vorn::MessageStyle::Error,
                                         vorn::MessageOwner::MainWindow, nullptr, false, /*withIcon=*/false});
}

// The path library, once loaded, and its factory stay for the process.
// Hosts open project files on several threads and may load and unload this
// library on several: the state is constant-initialised and trivially
// destroyed, so that no code touches it at load or unload, and it is read
// and written only under its lock.
struct PathLibraryState {
  std::mutex lock;
  void* library = nullptr;
  iHighSpeedPathsFactory* factory = nullptr;
} g_pathLibrary;

// The file LoadDependentLibrary opens for name.
std::string DependentLibraryFile(const char* name, bool plainName) {
  return std::string(name != nullptr ? name : "") + (plainName ? "" : "70") + ".dll";
}

vorn::Platform& Os() { return *vorn::Platform::Current(); }

// AppendBackslash on a string: the same rule, no buffer to outgrow.
std::string WithBackslash(std::string path) {
  std::vector<char> buffer(path.begin(), path.end());
  buffer.resize(path.size() + 2, '\0');
  vorn::Misc_File::AppendBackslash(buffer.data());
  return buffer.data();
}

// The tokens of a line, split by runs of spaces only (a tab is part of a
// token). The third token, a value, also ends at a double quote, and a
// leading double quote is skipped.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  size_t at = 0;
  while (tokens.size() < 3) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    if (tokens.size() == 2) {
      if (line[at] == '"') ++at;
      const size_t end = line.find_first_of(" \"", at);
      tokens.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      break;
    }
    const size_t end = line.find(' ', at);
    tokens.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? line.size() : end;
  }
  return tokens;
}

class CProjectFileHelper final : public iCorvaneProjectFileHelper {
 public:
  explicit CProjectFileHelper(const char* path) : m_path(path != nullptr ? path : "") {}

  void SetPathSet(iHighSpeedPathSet* set) { m_pathSet = set; }

  void Release() override {
    if (m_pathSet != nullptr) m_pathSet->Dispose();
    delete this;
  }

  // The whole value is read, however long; only its first piece is used.
  std::string GetWorkDir() override {
    std::string value;
    if (!Os().ReadEnvironment("WDIR", value) || value.empty()) return {};
    size_t at = value[0] == '"' ? 1 : 0;
    at = value.find_first_not_of(";\"", at);
    if (at == std::string::npos) return {};
    const size_t end = value.find_first_of(";\"", at);
    return WithBackslash(value.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }

  std::string GetProjectDir() override {
    std::vector<char> buffer(m_path.begin(), m_path.end());
    buffer.resize(m_path.size() + 2, '\0');
    vorn::Misc_File::CutToDirectory(buffer.data());
    return WithBackslash(buffer.data());
  }

  std::string GetKeyValue(const char* section, const char* key) override {
    std::string value;
    if (FindValue(section, key, value) != Lookup::Found) return {};
    return WithBackslash(value[0] == '.' ? FromProjectFolder(value) : value);
  }

  // The folder goes in front of a relative value once: a "."-led value is
  // taken from it by GetKeyValue's rule, any other relative value is put
  // after it.
  std::string GetDatabaseDir() override {
    std::string why;
    return DatabaseDir(why);
  }

  // GetDatabaseDir, with why the file names none when it is empty.
  std::string DatabaseDir(std::string& why) {
    std::string value;
    switch (FindValue(kSection, kKey, value)) {
      case Lookup::NoFile:
        why = "cannot read the project file";
        return {};
      case Lookup::NoSection:
        why = std::string("no section \"") + kSection + "\"";
        return {};
      case Lookup::NoKey:
        why = std::string("no key \"") + kKey + "\" in section \"" + kSection + "\"";
        return {};
      case Lookup::Found:
        break;
    }
    const bool absolute = (value.size() > 1 && value[1] == ':') || value[0] == '\\' || value[0] == '/';
    if (value[0] == '.') {
      value = FromProjectFolder(value);
    } else if (!absolute) {
      value = ProjectFolder(false) + value;
    }
    return WithBackslash(value);
  }

  std::string GetHighSpeedPathKind9() override { return PathOfKind(9); }
  std::string GetHighSpeedPathKind7() override { return PathOfKind(7); }
  std::string GetHighSpeedPathKind1() override { return PathOfKind(1); }

 private:
  ~CProjectFileHelper() = default;

  std::string PathOfKind(int kind) {
    if (m_pathSet == nullptr) return {};
    iHighSpeedPathItem* item = m_pathSet->GetPathItem(kind);
    if (item == nullptr) return {};
    // An empty item is disposed of too, or it would never be.
    if (item->IsEmpty()) {
      item->Dispose();
      return {};
    }
    const char* text = item->GetText();
    std::string path = WithBackslash(text != nullptr ? text : "");
    item->Dispose();
    return path;
  }

  enum class Lookup { NoFile, NoSection, NoKey, Found };

  // The last value of key in the first section of that name, as written.
  // Lines are read whole, however long.
  Lookup FindValue(const char* section, const char* key, std::string& value) {
    if (section == nullptr || key == nullptr) return Lookup::NoKey;
    std::ifstream in(Os().NativePath(m_path.c_str()));
    if (!in) return Lookup::NoFile;
    Lookup found = Lookup::NoSection;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (inSection && line == "ENDSECTION") break;  // only the first section of the name counts
      const std::vector<std::string> t = Tokens(line);
      if (t.empty()) continue;
      if (!inSection) {
        inSection = t[0] == "SECTION" && t.size() >= 2 && t[1] == section;
        if (inSection) found = Lookup::NoKey;
      } else if (t[0] == "KEY" && t.size() == 3 && !t[2].empty() && t[1] == key) {
        value = t[2];
        found = Lookup::Found;
      }
    }
    return found;
  }

  // The project file's folder: its path up to and including the last
  // separator (a drive's "X:" for "X:board.prj"). With none, a bare name in
  // the working directory: "" with emptyIsHere false, ".\" otherwise.
  std::string ProjectFolder(bool emptyIsHere) const {
    const size_t separator = m_path.find_last_of("\\/");
    if (separator != std::string::npos) return m_path.substr(0, separator + 1);
    if (m_path.size() > 1 && m_path[1] == ':') return m_path.substr(0, 2);
    return emptyIsHere ? ".\\" : "";
  }

  // A "."-led value: its leading '.', '/' and '\' go, and the rest is put
  // after the project directory. GetProjectDir is that directory unless the
  // path has no separator past its first character: it would make "board\"
  // of a bare "board.prj", and "/board\" of "/board.prj".
  std::string FromProjectFolder(const std::string& value) {
    const size_t rest = value.find_first_not_of("./\\");
    const size_t separator = m_path.find_last_of("\\/");
    const std::string folder = separator != std::string::npos && separator > 0 ? GetProjectDir() : ProjectFolder(true);
    return folder + (rest == std::string::npos ? std::string() : value.substr(rest));
  }

  iHighSpeedPathSet* m_pathSet = nullptr;
  std::string m_path;
};

}  // namespace

iCorvaneProjectFileHelper* CreateProjectFileHelper(const char* path, bool usePathLibrary) {
  auto* helper = new (std::nothrow) CProjectFileHelper(path);
  if (helper == nullptr) return nullptr;
  if (path != nullptr && usePathLibrary) {
    if (iHighSpeedPathsFactory* factory = vorn::LoadHighSpeedPathsFactory()) {
      int32_t status = 0;
      helper->SetPathSet(factory->OpenProjectPaths(path, &status));
    }
  }
  return helper;
}

namespace vorn {

std::string ProjectDatabaseDir(const char* path, std::string& why) {
  auto* helper = new (std::nothrow) CProjectFileHelper(path);
  if (helper == nullptr) {
    why = "out of memory";
    return {};
  }
  std::string dir = helper->DatabaseDir(why);
  helper->Release();
  Platform::FileAttributes attributes;
  if (!dir.empty() && !(Os().ReadFileAttributes(dir.c_str(), attributes) && attributes.directory)) {
    why = "the directory it names, " + dir + ", is not there";
    dir.clear();
  }
  return dir;
}

void* LoadDependentLibrary(const char* name, bool plainName) {
  const std::string fileName = DependentLibraryFile(name, plainName);
  void* library = Os().OpenLibrary(fileName.c_str());
  if (library != nullptr) return library;

  std::string here = Os().CurrentDirectory();
  if (here.size() > Misc_File::kMaxPath) here.resize(Misc_File::kMaxPath);
  std::string path;
  Os().ReadEnvironment("PATH", path);
  // One directory a line (POSIX separates them with ':' where Win32 has ';').
  const char separator = Os().PathListSeparator();
  for (char& c : path)
    if (c == ';' || c == separator) c = '\r';
  const std::string text = "Cannot load the library " + fileName + ". " +
                           "\nCheck library dependencies and environment path" + "\n\nCurrent directory:\n" + here +
                           "\n\nEnvironment path:\n" + path;
  ShowLoaderMessage(text);
  return nullptr;
}

iHighSpeedPathsFactory* LoadHighSpeedPathsFactory() {
  // Held while a missing library's message is shown too: threads try one
  // at a time.
  std::lock_guard<std::mutex> hold(g_pathLibrary.lock);
  if (g_pathLibrary.factory != nullptr) return g_pathLibrary.factory;
  if (g_pathLibrary.library == nullptr) {
    g_pathLibrary.library = LoadDependentLibrary(kPathLibrary, true);
    if (g_pathLibrary.library == nullptr) return nullptr;
  }
  auto entry = reinterpret_cast<GetHighSpeedPathsFactory_t>(Os().FindEntry(g_pathLibrary.library, kPathEntry));
  if (entry == nullptr) {
    const std::string text = std::string("CHsCommonComponents::FuncMissed: Can't find ProcAddress = '") + kPathEntry +
                             "' in library '" + DependentLibraryFile(kPathLibrary, true) + "'";
    ShowLoaderMessage(text);
    return nullptr;
  }
  g_pathLibrary.factory = entry();
  return g_pathLibrary.factory;
}

}  // namespace vorn
