#include "calibrate/calibrate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "calibrate/safe_file.h"

const char* const CALIBRATE_UDEV_SUFFIX = "-udev.rules";
const char* const CALIBRATE_XINPUT_SUFFIX = "-xinput.sh";
const char* const CALIBRATE_XORG_SUFFIX = "-xorg.conf";

namespace {

const char* const DEFAULT_PATH = "pointercal";
const char* const PATH_VARIABLE = "TSLIB_CALIBFILE";
const size_t MOST_FILE_BYTES = 1024;  // ten numbers take at most 120

struct CalibrateState {
  CalibrateSettings settings;
  int loaded;
  Calibration calibration;
};

CalibrateState calibrate = {{nullptr, -1, 0.0, 0.0}, 0, {}};

// One file of the set: its name's ending and its text.
struct CalibrateFile {
  const char* suffix;
  const char* text;
};

}  // namespace

void CalibrateConfigure(const CalibrateSettings& settings) {
  calibrate = CalibrateState();
  calibrate.settings = settings;
}

const char* CalibratePath() {
  if (calibrate.settings.path != nullptr) return calibrate.settings.path;
  const char* variable = getenv(PATH_VARIABLE);
  return variable != nullptr && variable[0] != '\0' ? variable : DEFAULT_PATH;
}

// The whole file as text, with its length; -1 with errno (EFBIG for one too long to be a
// calibration).
static int CalibrateReadText(const char* path, char* text, size_t size, size_t* length) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) return -1;
  size_t used = 0;
  ssize_t got = 0;
  while (used < size && (got = read(fd, text + used, size - used)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    used += static_cast<size_t>(got);
  }
  int error = got < 0 ? errno : (used == size ? EFBIG : 0);
  close(fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  text[used] = '\0';
  *length = used;
  return 0;
}

// The file as a calibration; the message says why not.
static int CalibrateReadFile(const char* path, Calibration* calibration, char* message, size_t size) {
  char text[MOST_FILE_BYTES + 1];
  size_t length = 0;
  if (CalibrateReadText(path, text, MOST_FILE_BYTES, &length) != 0) {
    snprintf(message, size, "%s: %s", path, errno == EFBIG ? "too long for a calibration" : strerror(errno));
    return -1;
  }
  char why[128];
  if (memchr(text, '\0', length) != nullptr) {
    snprintf(why, sizeof why, "it holds a NUL byte");
  } else if (CalibrationParse(text, calibration, why, sizeof why) == 0) {
    return 0;
  }
  snprintf(message, size, "%s: not a calibration: %s", path, why);
  return -1;
}

int CalibrateLoad(char* message, size_t size) {
  calibrate.loaded = 0;
  const char* path = calibrate.settings.path;
  if (path == nullptr) {
    snprintf(message, size, "no calibration file given");
    return 0;
  }
  if (access(path, F_OK) != 0 && errno == ENOENT) {
    snprintf(message, size, "%s: none there yet; the accuracy page writes it", path);
    return 0;
  }
  if (CalibrateReadFile(path, &calibrate.calibration, message, size) != 0) return -1;
  calibrate.loaded = 1;
  snprintf(message, size, "%s: applied (%d numbers)", path, calibrate.calibration.fields);
  return 1;
}

const Calibration* CalibrateLoaded() { return calibrate.loaded ? &calibrate.calibration : nullptr; }

int CalibrateRotation() {
  if (calibrate.settings.rotation >= 0) return calibrate.settings.rotation;
  return calibrate.loaded ? calibrate.calibration.rotation : 0;
}

int CalibratePanelSize(double* widthMm, double* heightMm) {
  *widthMm = calibrate.settings.panelWidthMm;
  *heightMm = calibrate.settings.panelHeightMm;
  return *widthMm > 0.0 && *heightMm > 0.0;
}

static void CalibrateFileName(const char* path, const char* suffix, char* name) {
  snprintf(name, PATH_MAX, "%s%s", path, suffix);
}

// Stages each file; on the first failure removes what was staged and says which failed.
static int CalibrateStageAll(const char* path, const CalibrateFile* files, int count, SafeFileStaged* staged,
                             CalibrateWriteResult* result) {
  for (int i = 0; i < count; ++i) {
    char name[PATH_MAX];
    CalibrateFileName(path, files[i].suffix, name);
    int failed = strlen(path) + strlen(files[i].suffix) >= PATH_MAX
                     ? ENAMETOOLONG
                     : SafeFileStage(name, files[i].text, strlen(files[i].text), &staged[i]);
    if (failed != 0) {
      for (int k = 0; k < i; ++k) SafeFileDiscard(&staged[k]);
      result->failed = failed;
      snprintf(result->file, sizeof result->file, "%s", name);
      return -1;
    }
  }
  return 0;
}

static void CalibrateCommitAll(const char* path, const CalibrateFile* files, int count, SafeFileStaged* staged,
                               CalibrateWriteResult* result) {
  for (int i = 0; i < count; ++i) {
    int failed = result->failed == 0 ? SafeFileCommit(&staged[i], files[i].text, strlen(files[i].text)) : 0;
    if (result->failed != 0) SafeFileDiscard(&staged[i]);
    if (failed != 0) {
      result->failed = failed;
      CalibrateFileName(path, files[i].suffix, result->file);
    } else if (result->failed == 0) {
      result->written += 1;
    }
  }
}

CalibrateWriteResult CalibrateWrite(const Calibration& calibration, const TouchDeviceInfo& device, int emulated) {
  CalibrateWriteResult result = {};
  const char* path = CalibratePath();
  snprintf(result.file, sizeof result.file, "%s", path);
  static CalibrationForms forms;
  CalibrationMakeForms(calibration, device, emulated, &forms);
  // What is written must read back as the calibration it came from.
  Calibration check;
  char why[128];
  if (CalibrationParse(forms.pointercal, &check, why, sizeof why) != 0 ||
      memcmp(check.a, calibration.a, sizeof check.a) != 0 || check.fields != calibration.fields) {
    result.failed = EINVAL;
    return result;
  }
  const CalibrateFile files[] = {{"", forms.pointercal},
                                 {CALIBRATE_UDEV_SUFFIX, forms.udevRule},
                                 {CALIBRATE_XINPUT_SUFFIX, forms.xinput},
                                 {CALIBRATE_XORG_SUFFIX, forms.xorgConf}};
  int count = forms.hasMatrix ? static_cast<int>(std::size(files)) : 1;
  static SafeFileStaged staged[std::size(files)];
  if (CalibrateStageAll(path, files, count, staged, &result) != 0) return result;
  CalibrateCommitAll(path, files, count, staged, &result);
  return result;
}

int CalibratePrintForms(const char* path, const TouchAxis* axes, const char* deviceName, int rotation, FILE* out,
                        FILE* err) {
  Calibration calibration;
  char message[PATH_MAX + 160];
  if (CalibrateReadFile(path, &calibration, message, sizeof message) != 0) {
    fprintf(err, "tapwise: %s\n", message);
    return 1;
  }
  if (rotation >= 0) calibration.rotation = rotation;
  // all ten numbers, as tslib's own tool writes them: a short file's screen is the program's
  bool shortFile = calibration.fields == CALIBRATION_SHORT_FIELDS;
  if (shortFile) {
    calibration.xres = TOUCH_SCREEN_WIDTH;
    calibration.yres = TOUCH_SCREEN_HEIGHT;
    calibration.fields = CALIBRATION_FIELDS;
  }
  TouchDeviceInfo device = {};
  snprintf(device.name, sizeof device.name, "%s", deviceName != nullptr ? deviceName : "");
  if (axes != nullptr) {
    device.hasAxes = 1;
    device.x = axes[0];
    device.y = axes[1];
  }
  static CalibrationForms forms;
  CalibrationMakeForms(calibration, device, 0, &forms);
  int width, height;
  CalibrationTurnedScreen(calibration, &width, &height);
  fprintf(out, "# %s: %d numbers, onto a %dx%d screen turned %d degrees%s\n", path,
          shortFile ? CALIBRATION_SHORT_FIELDS : CALIBRATION_FIELDS, width, height, calibration.rotation * 90,
          shortFile ? " (no size in the file: the program's own)" : "");
  fprintf(out, "\n# tslib: pointercal\n%s", forms.pointercal);
  if (!forms.hasMatrix) {
    fprintf(out, "\n# libinput and X server forms: give the device's axes with --axes\n");
    return 0;
  }
  fprintf(out, "\n# libinput calibration matrix\n%s\n", forms.matrix);
  fprintf(out, "\n# the X server's Coordinate Transformation Matrix\n%s 0 0 1\n", forms.xMatrix);
  fprintf(out, "\n# libinput through udev (%s%s)\n%s", path, CALIBRATE_UDEV_SUFFIX, forms.udevRule);
  fprintf(out, "\n# a running X server (%s%s)\n%s", path, CALIBRATE_XINPUT_SUFFIX, forms.xinput);
  fprintf(out, "\n# the X server's configuration (%s%s)\n%s", path, CALIBRATE_XORG_SUFFIX, forms.xorgConf);
  return 0;
}
