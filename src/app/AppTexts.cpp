#include "app/AppTexts.h"

#include "common/CodePageConverter.h"

namespace sorvane {

const std::string& NameTooShortText() {
    static const std::string k = Utf8ToGbk("掌柜名长度不够!");
    return k;
}

const std::string& NotGbkText() {
    static const std::string k = Utf8ToGbk("掌柜名或密码中有无法使用的字符!");
    return k;
}

const std::string& SaveFailedText() {
    static const std::string k = Utf8ToGbk("保存用户资料失败，请检查磁盘空间和文件权限！");
    return k;
}

const std::string& NoShopkeeperText() {
    static const std::string k = Utf8ToGbk("请选择您要操作的掌柜名！");
    return k;
}

const std::string& HelpText() {
    static const std::string k = Utf8ToGbk(
        "操作步骤：1.添加用户  2.下载该用户的宝贝   3.宝贝下载完毕后点击开始检测按钮检测");
    return k;
}

}  // namespace sorvane
