.pragma library

// Replies of the scripted back end for the instance and announcement galleries.
var instances = JSON.stringify([
    { id: 1, name: "云剪辑 Pro", instance_id: "a1b2c3d4e5f60718", version: "2.4.1", access_count: 128430,
      strategy: "general", maintenance_mode: false, encrypt_enabled: true, secret_key: "9f8e7d6c5b4a39281706",
      update_content: "修复了导出时的崩溃", maintenance_message: "" },
    { id: 2, name: "一个名字特别特别长的桌面端实例，用来看看换行之后卡片是否还整齐", instance_id: "ffee00112233aabbccddeeff00112233",
      version: "", access_count: 9999, strategy: "file_distribution", maintenance_mode: true,
      encrypt_enabled: false, secret_key: "", maintenance_message: "服务升级中" },
    { id: 3, name: "Borvi", instance_id: "0badc0de", version: "1.0.0", access_count: 0, strategy: "",
      maintenance_mode: false, encrypt_enabled: false, secret_key: "short" }
])

var lookup = JSON.stringify({ items: [ { id: 1, name: "云剪辑 Pro" }, { id: 3, name: "Borvi" } ] })

var announcements = JSON.stringify([
    { id: 12, title: "春节期间服务安排", content: "<p>春节期间客服响应可能延迟。</p>", is_active: true,
      software_id: 1, software_name: "云剪辑 Pro" },
    { id: 1024, title: "这是一条标题非常非常长的公告，用来检查两行之后是否被截断，以及截断的位置是否合适，再多写一些文字",
      content: "x", is_active: false, software_id: 3, software_name: "Borvi" },
    { id: 7, title: "新版本 2.5 已发布", content: "<strong>更新</strong>", is_active: true, software_id: null,
      software_name: "" }
])

// A 64-character name (Latin, spaces and Chinese) and a 40-character instance number, as a vendor may write them.
var longName = "Borvi 桌面端授权验证服务（华东一区生产环境）用于批量签发与校验卡密的正式实例名称末尾部分长长长长长长长长长长长长长长长长长"
var longNameInstances = JSON.stringify([
    { id: 1, name: longName, instance_id: "ffee00112233aabbccddeeff00112233ffee0011", version: "10.24.1-beta",
      access_count: 123456789, strategy: "file_distribution", maintenance_mode: true, encrypt_enabled: true,
      secret_key: "9f8e7d6c5b4a39281706" },
    { id: 2, name: "BorviBorviBorviBorviBorviBorviBorviBorviBorviBorviBorviBorviBorv", instance_id: "a1b2c3d4",
      version: "2.4.1", access_count: 12, strategy: "general", maintenance_mode: false, encrypt_enabled: false,
      secret_key: "" }
])
