// SPDX-FileCopyrightText: 2026 The sigprobe developers
// SPDX-License-Identifier: MIT
// The targets as each build describes itself, read from the descriptions the builds wrote.
#include "targets.h"

#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

nlohmann::json BuildDescription(const std::string& preset)
{
    const std::string path = Built(preset, "sigprobe-build.json");
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(path + " is missing: build the test driver, which configures every target");
    }
    try {
        return nlohmann::json::parse(in);
    } catch (const std::exception& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

std::string ReleaseOwnFile(const std::string& key)
{
    static const nlohmann::json releaseOwnFiles = BuildDescription(SIGPROBE_HOST_PRESET).value("release", nlohmann::json());
    try {
        return releaseOwnFiles.at(key).get<std::string>();
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(std::string("the description of ") + SIGPROBE_HOST_PRESET + ": " + error.what());
    }
}

Target DescribedTarget(const std::string& preset)
{
    const nlohmann::json description = BuildDescription(preset);
    try {
        Target target;
        target.preset = description.at("preset").get<std::string>();
        if (target.preset != preset) {
            throw std::runtime_error("it describes the preset " + target.preset);
        }
        target.system = description.at("system").get<std::string>();
        target.arch = description.at("arch").get<std::string>();
        target.cLibrary = description.at("c_library").get<std::string>();
        target.elfMachine = description.at("elf_machine").get<std::string>();
        target.rpmIsa = description.at("rpm_isa").get<std::string>();
        target.qemuUser = description.at("qemu_user").get<std::string>();
        target.qemuCpu = description.at("qemu_cpu").get<std::string>();
        target.tracer = description.at("tracer").get<std::string>();
        target.compatibilityModeOf = description.at("compatibility_mode_of").get<std::string>();
        target.objdump = description.at("objdump").get<std::string>();
        target.peFormat = description.at("pe_format").get<std::string>();
        target.peFlags = Split(description.at("pe_flags").get<std::string>(), ' ');
        target.manifestArch = description.at("manifest_arch").get<std::string>();
        target.windowsFloor = description.at("windows_floor").get<std::string>();
        target.wineArch = description.at("wine_arch").get<std::string>();
        target.wineOldest = description.at("wine_oldest").get<std::string>();
        target.isStatic = description.at("static").get<bool>();
        target.released = description.at("released").get<bool>();
        target.printfFunction = description.at("printf").get<std::string>();
        target.host = preset == SIGPROBE_HOST_PRESET;
        target.glibcFloor = description.at("glibc_floor").get<std::string>();
        target.cfProtection = description.at("cf_protection").get<std::string>();
        ReleaseNames& names = target.names;
        names.package = description.at("package").get<std::string>();
        names.deb_arch = description.at("deb_arch").get<std::string>();
        names.rpm_arch = description.at("rpm_arch").get<std::string>();
        names.rpmRelease = description.at("rpm_release").get<std::string>();
        names.maintainer = description.at("contact").get<std::string>();
        names.homepage = description.at("homepage").get<std::string>();
        names.summary = description.at("summary").get<std::string>();
        names.docFolder = description.at("doc_folder").get<std::string>();
        names.everyProcessor = description.at("every_processor").get<std::string>();
        names.lintianOverrides = description.at("lintian_overrides").get<std::string>();
        for (const nlohmann::json& file : description.at("files")) {
            names.files.push_back({file.at("kind").get<std::string>(), file.at("name").get<std::string>(),
                                   file.at("prefix").get<std::string>(), file.at("program_folder").get<std::string>(),
                                   file.at("adds_notice").get<bool>(), file.at("signing").get<std::string>(),
                                   file.at("owners").get<std::string>()});
        }
        for (const nlohmann::json& set : description.at("instruction_sets")) {
            target.instructionSets.push_back({set.at("deb_arch").get<std::string>(),
                                              set.at("qemu_cpu").get<std::string>(), set.at("qemu_system").get<std::string>()});
        }
        return target;
    } catch (const std::exception& error) {
        throw std::runtime_error("the description of " + preset + ": " + error.what());
    }
}
