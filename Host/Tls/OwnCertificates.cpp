#include "Host/Tls/OwnCertificates.h"

#include "ZuApi/Exception.h"
#include "ZuApi/Logging.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ZuHost
{

namespace
{

constexpr char const* AUTHORITY_FILE = "authority.pem";
constexpr char const* AUTHORITY_KEY_FILE = "authority-key.pem";
constexpr char const* HOST_FILE = "host.pem";
constexpr char const* NEW_FILE = "new.pem";
constexpr unsigned PRIVATE_FILE = 0600;
constexpr unsigned PUBLIC_FILE = 0644;
constexpr unsigned PRIVATE_FOLDER = 0700;

std::string ReadText(std::filesystem::path const& file)
{
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

/// Distinguishes the authorities of hosts with one name.
std::string RandomSuffix()
{
    std::array<unsigned char, 4> bytes{};
    RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
    std::string text;
    for (unsigned char const byte : bytes)
    {
        constexpr char const* DIGITS = "0123456789ABCDEF";
        text.append({DIGITS[byte / 16], DIGITS[byte % 16]});
    }
    return text;
}

[[noreturn]] void ThrowCannotWrite(std::filesystem::path const& file)
{
    ZU_THROW(Zu::Status::FAILURE, "The file '%s' cannot be written: %s", file.c_str(), std::strerror(errno));
}

/// Writes a file to the disk.
void WriteFile(std::filesystem::path const& file, std::string const& text, unsigned mode)
{
    int const descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (descriptor == -1)
    {
        ThrowCannotWrite(file);
    }
    bool const isDone = fchmod(descriptor, mode) == 0 && // whatever the umask is
                        write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                        fsync(descriptor) == 0;
    int const fault = errno;
    close(descriptor);
    if (!isDone)
    {
        errno = fault;
        ThrowCannotWrite(file);
    }
}

void Synchronise(std::filesystem::path const& folder)
{
    int const descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor == -1)
    {
        ThrowCannotWrite(folder);
    }
    fsync(descriptor); // some file systems cannot
    close(descriptor);
}

} // namespace

OwnCertificates::OwnCertificates(std::filesystem::path newFolder, std::vector<std::string> newNames,
                                 std::function<int64()> newUtcSeconds)
    : folder(std::move(newFolder)), names(std::move(newNames)), utcSeconds(std::move(newUtcSeconds))
{
    if (mkdir(folder.c_str(), PRIVATE_FOLDER) != 0 && errno != EEXIST)
    {
        ThrowCannotWrite(folder);
    }
    ProvideAuthority();
    if (!IsUsable())
    {
        MakeHost();
    }
}

OwnCertificates::~OwnCertificates() = default;

void OwnCertificates::ProvideAuthority()
{
    std::filesystem::path const file = AuthorityKeyFile();
    if (!std::filesystem::exists(std::filesystem::symlink_status(file)))
    {
        int64 const begin = utcSeconds() - LEAD_SECONDS;
        MadeCertificate const made = MakeAuthority("ZuControl " + names.front().substr(0, 40) + " " + RandomSuffix(),
                                                   {begin, begin + AUTHORITY_SECONDS});
        Write(AUTHORITY_KEY_FILE, made.certificatePem + made.keyPem, PRIVATE_FILE);
    }
    try
    {
        authorityFacts = ZuTls::Certificate::ReadFile(file).front();
        std::string const both = ReadText(file);
        std::size_t const keyBegin = both.find("-----BEGIN PRIVATE KEY-----");
        authority = {both.substr(0, keyBegin), keyBegin == std::string::npos ? "" : both.substr(keyBegin)};
        MakeServerCertificate(authority, names, {0, 1}); // the key can be used
    }
    catch (Zu::Exception const& exception)
    {
        ZU_THROW(Zu::Status::BAD_ARGUMENT,
                 "The authority of the host cannot be used (%s): remove '%s', and the host makes a new one, which "
                 "browsers have to be given",
                 exception.what(), file.c_str());
    }
    if (ReadText(folder / AUTHORITY_FILE) != authority.certificatePem)
    {
        Write(AUTHORITY_FILE, authority.certificatePem, PUBLIC_FILE);
    }
}

/// Whether the present certificate of the host is sound, for the names of the machine and not due.
bool OwnCertificates::IsUsable() const
{
    try
    {
        ZuTls::Certificate const certificate = ZuTls::Certificate::ReadFile(HostFile()).front();
        return certificate.names == names && !IsDue(certificate) &&
               IsSignedBy(ReadText(HostFile()), authority.certificatePem);
    }
    catch (Zu::Exception const&)
    {
        return false; // there is none, or it is damaged
    }
}

bool OwnCertificates::IsDue(ZuTls::Certificate const& certificate) const
{
    int64 const now = utcSeconds();
    return now < certificate.fromUtcSeconds || now >= certificate.untilUtcSeconds - RENEWAL_SECONDS;
}

bool OwnCertificates::Renew()
{
    if (!IsDue(ZuTls::Certificate::ReadFile(HostFile()).front()))
    {
        return false;
    }
    MakeHost();
    return true;
}

void OwnCertificates::MakeHost()
{
    int64 const begin = utcSeconds() - LEAD_SECONDS;
    MadeCertificate const made = MakeServerCertificate(authority, names, {begin, begin + HOST_SECONDS});
    Write(HOST_FILE, made.certificatePem + made.keyPem, PRIVATE_FILE);
    ZU_LOG_INFO("The host has made itself a certificate that ends on %1$s",
                ZuTls::DayText(begin + HOST_SECONDS).c_str());
}

/// Replaces a file in one step.
void OwnCertificates::Write(std::string const& name, std::string const& text, unsigned mode) const
{
    std::filesystem::path const newFile = folder / NEW_FILE;
    unlink(newFile.c_str()); // left by a crash
    WriteFile(newFile, text, mode);
    if (std::rename(newFile.c_str(), (folder / name).c_str()) != 0)
    {
        ThrowCannotWrite(folder / name);
    }
    Synchronise(folder);
}

std::filesystem::path OwnCertificates::HostFile() const
{
    return folder / HOST_FILE;
}

std::string const& OwnCertificates::AuthorityPem() const
{
    return authority.certificatePem;
}

ZuTls::Certificate const& OwnCertificates::Authority() const
{
    return authorityFacts;
}

std::filesystem::path OwnCertificates::AuthorityKeyFile() const
{
    return folder / AUTHORITY_KEY_FILE;
}

} // namespace ZuHost
