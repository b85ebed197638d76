// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppTexts.h"

#include "common/CodePageConverter.h"

namespace sorvane {

// Each fixed text is converted to GBK once, on its first call, and cached in a function-local
// static.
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

// Only the fixed parts are converted; name is appended as it comes, so it must already be GBK.
std::string ReplacePasswordText(const std::string& name) {
    static const std::string a = Utf8ToGbk("用户");
    static const std::string b = Utf8ToGbk("已经存在，要用新输入的密码替换它的密码吗？");
    return a + name + b;
}

// The count is written in decimal between the fixed parts; for example, 12 items puts "12" before
// 个宝贝.
std::string RemoveQuestionText(const std::string& name, int items) {
    static const std::string a = Utf8ToGbk("确定要移除用户");
    static const std::string b = Utf8ToGbk("吗？它保存的");
    static const std::string c = Utf8ToGbk("个宝贝将一并移除（检测历史会保留）。");
    return a + name + b + std::to_string(items) + c;
}

const std::string& QuitWhileRunningText() {
    static const std::string k =
        Utf8ToGbk("正在下载或检测宝贝，现在退出将中断这项工作。确定要退出吗？");
    return k;
}

std::string ExportFailedText(const std::string& reason) {
    static const std::string a = Utf8ToGbk("导出结果失败：");
    return a + reason;
}

// rows is written in decimal, and path is appended without conversion.
std::string ExportDoneText(int rows, const std::string& path) {
    static const std::string a = Utf8ToGbk("已导出");
    static const std::string b = Utf8ToGbk("行结果到 ");
    return a + std::to_string(rows) + b + path;
}

const std::string& NoFailedRowsText() {
    static const std::string k = Utf8ToGbk("没有检测失败的宝贝。");
    return k;
}

std::string NoBrowserText(const std::string& url) {
    static const std::string a = Utf8ToGbk("无法打开网页，请检查是否设置了默认浏览器：");
    return a + url;
}

std::string GuideMissingText(const std::string& path) {
    static const std::string a = Utf8ToGbk("找不到使用说明，请重新安装本程序：");
    // Unlike the other path and name arguments, path is converted with Utf8ToGbk here.
    return a + Utf8ToGbk(path);
}

std::string ItemsNotStoredText(int items) {
    static const std::string a = Utf8ToGbk("下载了");
    static const std::string b =
        Utf8ToGbk("个宝贝，但未能保存到用户资料中，重新选择该用户后将看不到它们。");
    return a + std::to_string(items) + b;
}

// The whole sentence is built in UTF-8 and converted in one call, so localTime must be UTF-8, and
// nothing is cached because the text varies.
std::string LastResultsText(const std::string& localTime, int dropped) {
    return Utf8ToGbk("显示上次检测的结果（最近一次：" + localTime + "），掉出搜索" +
                     std::to_string(dropped) + "个。");
}

std::string DemotionPlacesText(long long min, long long max) {
    // For min 1 and max 100 this reads 请输入1到100之间的整数！ in GBK.
    return Utf8ToGbk("请输入" + std::to_string(min) + "到" + std::to_string(max) + "之间的整数！");
}

std::string CheckTickedText(int rows) {
    // Converted on every call, since the count changes; the same holds for CheckRestText.
    return Utf8ToGbk("只检测勾选的" + std::to_string(rows) + "个宝贝");
}

std::string CheckRestText(int rows) {
    return Utf8ToGbk("继续检测上次停止时未检测的" + std::to_string(rows) + "个宝贝");
}

const std::string& NoConfigFolderText() {
    static const std::string k = Utf8ToGbk("找不到设置文件夹，无法保存提醒设置。");
    return k;
}

std::string NotifySaveFailedText(const std::string& reason) {
    // reason is joined before conversion, so it must be UTF-8, unlike ExportFailedText's GBK
    // reason.
    return Utf8ToGbk("无法保存提醒设置：" + reason);
}

const std::string& NotifyFileReplacedText() {
    static const std::string k = Utf8ToGbk("保存后，这里的设置将取代它。");
    return k;
}

const std::string& NoMailServerText() {
    static const std::string k = Utf8ToGbk("请先填写邮件服务器地址。");
    return k;
}

const std::string& NoHookChosenText() {
    static const std::string k = Utf8ToGbk("请先选中一行填好的群机器人地址。");
    return k;
}

}  // namespace sorvane
