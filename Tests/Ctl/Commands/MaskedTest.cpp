#include "Ctl/Commands/Masked.h"

#include <gtest/gtest.h>

namespace ZuCtl
{

using nlohmann::json;

TEST(Masked, HasNoSecretsAtAnyDepth)
{
    json const document = json::parse(R"({
        "password": "correct horse", "oldPassword": "x", "apiToken": "y", "clientSecret": "z", "PASSPHRASE": "p",
        "keyFile": "/etc/host.key", "tokens": 3, "password2": "",
        "list": [{"text": "Authorization: Bearer zc_AvZbR6Zs6BqV-_x, refused"}, "mqtt://anna:secret@10.0.0.7:1883/topic",
                 "-----BEGIN EC PRIVATE KEY-----\nabc"]})");
    json const expected = json::parse(R"({
        "password": "***", "oldPassword": "***", "apiToken": "***", "clientSecret": "***", "PASSPHRASE": "***",
        "keyFile": "/etc/host.key", "tokens": 3, "password2": "",
        "list": [{"text": "Authorization: Bearer ***, refused"}, "mqtt://***@10.0.0.7:1883/topic", "***"]})");
    EXPECT_EQ(Masked(document), expected);
}

TEST(Masked, LeavesOtherTexts)
{
    for (char const* const text :
         {"", "//", "https://10.0.0.7:8443/", "a@b", "//a/b@c", "listening http 127.0.0.1:8080"})
    {
        EXPECT_EQ(Masked(json(text)), json(text));
    }
    EXPECT_EQ(Masked(json("zc_")), json("zc_***"));
    EXPECT_EQ(Masked(json(nullptr)), json(nullptr));
}

} // namespace ZuCtl
