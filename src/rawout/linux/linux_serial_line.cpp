// termios2 lets the driver take any speed (14400, 56000, 128000 and 256000 have no Bxxx constant), and its
// header cannot be mixed with <termios.h>: this file speaks only termios2.
#include "rawout/linux/linux_serial_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace korvalen::rawout {
namespace {

tcflag_t DataBitsFlag(int bits) {
  switch (bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

// The classic speed code of a rate, or BOTHER (with the rate in c_ispeed/c_ospeed) for the rates that have
// none. A classic code keeps the setting readable by every tool (stty, tcgetattr), also on drivers that do
// not translate BOTHER back, such as ptys.
tcflag_t SpeedCode(int baud) {
  static constexpr struct {
    int baud;
    tcflag_t code;
  } kCodes[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},    {2400, B2400},
                {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},  {57600, B57600},
                {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& entry : kCodes)
    if (entry.baud == baud) return entry.code;
  return BOTHER;
}

[[noreturn]] void Fail(const std::string& port_name, const char* what) {
  throw std::runtime_error("Could not " + std::string(what) + " serial port " + port_name + ": " +
                           std::strerror(errno));
}

}  // namespace

void ConfigureSerialLine(int fd, const SerialSettings& settings, const std::string& port_name) {
  termios2 line{};
  if (::ioctl(fd, TCGETS2, &line) != 0) Fail(port_name, "read the settings of");

  // Raw: no translation of bytes in either direction, no echo, no signals.
  line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  line.c_oflag &= ~OPOST;
  line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  const tcflag_t speed = SpeedCode(settings.baud);
  line.c_cflag |= DataBitsFlag(settings.data_bits) | CLOCAL | CREAD | speed | (speed << IBSHIFT);
  line.c_ispeed = line.c_ospeed = static_cast<speed_t>(settings.baud);

  switch (settings.parity) {
    case Parity::kNone:
      break;
    case Parity::kOdd:
      line.c_cflag |= PARENB | PARODD;
      break;
    case Parity::kEven:
      line.c_cflag |= PARENB;
      break;
    case Parity::kMark:
      line.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case Parity::kSpace:
      line.c_cflag |= PARENB | CMSPAR;
      break;
  }
  // UARTs send one and a half stop bits when two are asked for with five data bits; termios has no other way.
  if (settings.stop_bits != StopBits::kOne) line.c_cflag |= CSTOPB;
  if (settings.rts_cts) line.c_cflag |= CRTSCTS;
  if (settings.xon_xoff) line.c_iflag |= IXON | IXOFF;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;

  if (::ioctl(fd, TCSETS2, &line) != 0) Fail(port_name, "configure");
}

int SerialLineSpeed(int fd) {
  termios2 line{};
  if (::ioctl(fd, TCGETS2, &line) != 0) return -1;
  return static_cast<int>(line.c_ospeed);
}

}  // namespace korvalen::rawout
