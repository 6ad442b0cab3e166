// The storage quota of a subscriber: every way of keeping a file counts against it, a file that
// would pass it is refused before anything is stored, a replaced file gives its room back, and
// neither another subscriber nor the global library shares it.

#include "server_fixture.h"

#include <functional>
#include <iterator>

namespace {

// The server's messages count sizes in units of 1024 bytes, so the 64K quota prints as 64.0 KB.
constexpr std::size_t KB = 1024;
// The start of the refusal message; the checks also look for the limit, the room left and the file
// size.
const std::string quotaFull = "Spațiul de stocare al abonamentului este plin";

// The same size and seed give the same bytes, and different seeds give different bytes. With seed
// 1 the bytes begin 1, 14, 27 and wrap through char.
std::string bytesOfSize(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 13);
    return bytes;
}

// A signature or stamp of the given size: a real image followed by padding.
std::string imageOfSize(std::size_t size)
{
    // The content begins with a real PNG and is padded with 0x07 bytes up to size; a size below
    // the PNG's own length would cut the image short.
    std::string bytes = tinyPng();
    bytes.resize(size, '\x07');
    return bytes;
}

Json fileBody(const std::string &bytes)
{
    // Each body made here has the same file name; only the content and its length differ.
    return {{"fisier_nume", "fisier.docx"}, {"fisier_base64", base64(bytes)}};
}

class StorageQuotaTest : public ServerTest {
public:
    // One server serves the whole suite with a 64 KB quota per subscriber. Each test makes new
    // subscribers, so their usage does not add up across tests.
    static void SetUpTestSuite() { startSuiteServer({"--quota-per-subscriber", "64K"}); }

protected:
    // Files in the store, of every subscriber: the folder's files or the database's.
    static std::size_t storedFileCount()
    {
        // On PostgreSQL files are rows of fisiere; otherwise each is an entry in the store's files
        // folder. Either way the count spans all subscribers, so tests compare it before and
        // after.
        if (store().isPostgres())
            return std::stoul(store().query("SELECT count(*) FROM fisiere").at(0));
        const auto files = std::filesystem::directory_iterator(store().folder() / "files");
        return static_cast<std::size_t>(std::distance(begin(files), end(files)));
    }

    // Expects status 413 and every part of the message; room and size are printed in KB with one
    // decimal.
    static void expectRefusedForQuota(const ApiResponse &response, const std::string &room, const std::string &size)
    {
        EXPECT_EQ(response.status, 413) << response.describe();
        EXPECT_FALSE(response.success()) << response.describe();
        for (const std::string &part :
             {quotaFull, std::string("limita este de 64.0 KB"), "mai este loc pentru " + room, "fișierul are " + size})
            EXPECT_NE(response.message().find(part), std::string::npos) << part << " in: " << response.message();
    }
};

TEST_F(StorageQuotaTest, EveryWayOfKeepingAFileFitsTheQuotaToTheByteAndNoFurther)
{
    Subscriber admin = newSubscriber(true);
    // Copies made from the global library, one template of each size the test adds.
    const std::map<std::size_t, std::int64_t> globalTemplates{
        {24 * KB, testdata::uploadGlobalTemplate(admin.api, "Model exact", bytesOfSize(24 * KB, 1))},
        {24 * KB + 1, testdata::uploadGlobalTemplate(admin.api, "Model prea mare", bytesOfSize(24 * KB + 1, 2))},
    };
    struct Way {
        const char *name;
        std::function<ApiResponse(const ApiClient &api, std::size_t size)> add;
        // Signature and stamp count against the quota but add no stored file.
        bool storesAFile;
    };
    const Way ways[] = {
        {"personal document",
         [](const ApiClient &api, std::size_t size) {
             Json body = fileBody(bytesOfSize(size, 3));
             body["titlu"] = "Document";
             return api.post("documente_mele.php", "upload", body);
         },
         true},
        {"personal template",
         [](const ApiClient &api, std::size_t size) {
             Json body = fileBody(bytesOfSize(size, 4));
             body["denumire"] = "Șablon";
             return api.post("templateuri.php", "upload", body);
         },
         true},
        {"document from a global template",
         [&globalTemplates](const ApiClient &api, std::size_t size) {
             return api.post("documente_mele.php", "create_from_template",
                             {{"template_global_id", globalTemplates.at(size)}, {"titlu", "Din model"}});
         },
         true},
        {"global template cloned",
         [&globalTemplates](const ApiClient &api, std::size_t size) {
             return api.post("templates_global.php", "clone", {{"id", globalTemplates.at(size)}});
         },
         true},
        {"signature",
         [](const ApiClient &api, std::size_t size) {
             return api.post("auth.php", "upload_semnatura", {{"imagine", base64(imageOfSize(size))}});
         },
         false},
        {"stamp",
         [](const ApiClient &api, std::size_t size) {
             return api.post("auth.php", "upload_stampila", {{"imagine", base64(imageOfSize(size))}});
         },
         false},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        Subscriber subscriber = newSubscriber();
        // 40 KB used leaves 24 KB of the 64 KB quota.
        testdata::uploadDocument(subscriber.api, "Ocupă 40 KB", bytesOfSize(40 * KB, 5));
        const Json before = testdata::snapshot(subscriber.api);
        const std::size_t filesBefore = storedFileCount();

        // 24 KB plus one byte is 24577 bytes, which prints as 24.0 KB like the room, yet is one
        // byte too many.
        expectRefusedForQuota(way.add(subscriber.api, 24 * KB + 1), "24.0 KB", "24.0 KB");
        // A refused file must leave both the subscriber's data and the store's file count as they
        // were.
        EXPECT_EQ(testdata::snapshot(subscriber.api), before) << "nothing changed";
        EXPECT_EQ(storedFileCount(), filesBefore) << "nothing stored";

        // Exactly 24 KB brings usage to 64 KB and is accepted.
        const ApiResponse exact = way.add(subscriber.api, 24 * KB);
        EXPECT_TRUE(exact.success()) << "a file that fills the quota exactly: " << exact.describe();
        EXPECT_EQ(storedFileCount(), filesBefore + (way.storesAFile ? 1 : 0));
    }
}

TEST_F(StorageQuotaTest, AReplacedFileGivesItsRoomToTheNewOne)
{
    struct Replacement {
        const char *name;
        std::function<std::int64_t(const ApiClient &api, std::size_t size)> create;
        std::function<ApiResponse(const ApiClient &api, std::int64_t id, std::size_t size)> replace;
    };
    const auto newDocument = [](const ApiClient &api, std::size_t size) {
        return testdata::uploadDocument(api, "Document", bytesOfSize(size, 6));
    };
    const auto newTemplate = [](const ApiClient &api, std::size_t size) {
        return testdata::uploadPersonalTemplate(api, "Șablon", bytesOfSize(size, 7));
    };
    // Signature and stamp have no id, so create returns 0 and replaceImage ignores it.
    const auto newImage = [](const char *action) {
        return [action](const ApiClient &api, std::size_t size) {
            EXPECT_TRUE(api.post("auth.php", action, {{"imagine", base64(imageOfSize(size))}}).success());
            return std::int64_t{0};
        };
    };
    const auto replaceImage = [](const char *action) {
        return [action](const ApiClient &api, std::int64_t, std::size_t size) {
            return api.post("auth.php", action, {{"imagine", base64(imageOfSize(size))}});
        };
    };
    // Replaces the file of the record with the given id.
    const auto uploadBlob = [](const char *script) {
        return [script](const ApiClient &api, std::int64_t id, std::size_t size) {
            Json body = fileBody(bytesOfSize(size, 8));
            body["id"] = id;
            return api.post(script, "upload_blob", body);
        };
    };
    const Replacement replacements[] = {
        {"document, new file", newDocument, uploadBlob("documente_mele.php")},
        {"document, update with a file", newDocument,
         [](const ApiClient &api, std::int64_t id, std::size_t size) {
             Json body = fileBody(bytesOfSize(size, 9));
             body["id"] = id;
             return api.post("documente_mele.php", "update", body);
         }},
        {"personal template, new file", newTemplate, uploadBlob("templateuri.php")},
        {"signature", newImage("upload_semnatura"), replaceImage("upload_semnatura")},
        {"stamp", newImage("upload_stampila"), replaceImage("upload_stampila")},
    };
    for (const Replacement &replacement : replacements) {
        SCOPED_TRACE(replacement.name);
        Subscriber subscriber = newSubscriber();
        // 40 KB used, 24 KB left.
        const std::int64_t id = replacement.create(subscriber.api, 40 * KB);
        const std::size_t filesBefore = storedFileCount();

        // 60 KB in place of 40 KB fits only because the old file no longer counts.
        const ApiResponse replaced = replacement.replace(subscriber.api, id, 60 * KB);
        ASSERT_TRUE(replaced.success()) << replaced.describe();
        // One file leaves and one arrives; images change no count at all.
        EXPECT_EQ(storedFileCount(), filesBefore) << "the old file left the store";

        // And the new size does count: 4 KB are left.
        Json body = fileBody(bytesOfSize(5 * KB, 10));
        body["titlu"] = "Prea mult";
        // 60 KB of 64 KB used leaves 4 KB, so 5 KB is refused.
        expectRefusedForQuota(subscriber.api.post("documente_mele.php", "upload", body), "4.0 KB", "5.0 KB");
        EXPECT_EQ(storedFileCount(), filesBefore);
    }
}

TEST_F(StorageQuotaTest, DeletingAFileGivesItsRoomBack)
{
    Subscriber subscriber = newSubscriber();
    // 50 KB used leaves 14 KB, too little for the 20 KB upload below.
    const std::int64_t id = testdata::uploadDocument(subscriber.api, "Mare", bytesOfSize(50 * KB, 11));
    Json body = fileBody(bytesOfSize(20 * KB, 12));
    body["titlu"] = "Următorul";
    expectRefusedForQuota(subscriber.api.post("documente_mele.php", "upload", body), "14.0 KB", "20.0 KB");

    // Deleting the 50 KB document frees its room, and the same 20 KB upload then fits.
    ASSERT_TRUE(subscriber.api.post("documente_mele.php", "delete", {{"id", id}}).success());
    const ApiResponse after = subscriber.api.post("documente_mele.php", "upload", body);
    EXPECT_TRUE(after.success()) << after.describe();
}

TEST_F(StorageQuotaTest, AnotherSubscriberHasAQuotaOfItsOwn)
{
    Subscriber full = newSubscriber();
    Subscriber other = newSubscriber();
    // Each subscriber holds 60 KB, so each has 4 KB left and refuses the 5 KB upload below on its
    // own account.
    testdata::uploadDocument(full.api, "Aproape plin", bytesOfSize(60 * KB, 13));
    testdata::uploadPersonalTemplate(other.api, "Șablon mare", bytesOfSize(60 * KB, 14));

    Json body = fileBody(bytesOfSize(5 * KB, 15));
    body["titlu"] = "În plus";
    expectRefusedForQuota(other.api.post("documente_mele.php", "upload", body), "4.0 KB", "5.0 KB");
    expectRefusedForQuota(full.api.post("documente_mele.php", "upload", body), "4.0 KB", "5.0 KB");
    // A new subscriber has used nothing, so the same 5 KB fits.
    const ApiResponse newcomer = newSubscriber().api.post("documente_mele.php", "upload", body);
    EXPECT_TRUE(newcomer.success()) << newcomer.describe();
}

TEST_F(StorageQuotaTest, TheGlobalLibraryCountsForNoSubscriber)
{
    Subscriber admin = newSubscriber(true);
    // 100 KB is above the whole 64 KB quota, so this upload can only succeed if the global library
    // is not counted against the administrator.
    const std::string bytes = bytesOfSize(100 * KB, 16);
    const std::int64_t id = testdata::uploadGlobalTemplate(admin.api, "Model mare", bytes);
    Json replacement = fileBody(bytesOfSize(90 * KB, 17));
    replacement["id"] = id;
    const ApiResponse updated = admin.api.post("templates_global.php", "update", replacement);
    EXPECT_TRUE(updated.success()) << updated.describe();
    // The administrator's own quota is still whole.
    const ApiResponse own = admin.api.post("auth.php", "upload_semnatura", {{"imagine", base64(imageOfSize(64 * KB))}});
    EXPECT_TRUE(own.success()) << own.describe();
}

} // namespace
