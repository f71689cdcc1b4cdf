#include "ui/qt/browse.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ui/form/main_form_logic.h"
#include "ui/form/texts.h"

namespace zephrant {
namespace {

// Between the dialog's file model and its views: under "Applications" a file
// passes when it matches a pattern or may be executed. The model itself is
// given "*" for that filter, as a pattern cannot test the executable bit.
class TApplicationsFilter final : public QSortFilterProxyModel {
  public:
    explicit TApplicationsFilter(QObject* parent) : QSortFilterProxyModel(parent) {
        for (const QString& pattern : ApplicationPatterns()) {
            patterns_.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
        }
    }

    void SetActive(bool active) {
        if (active != active_) {
            active_ = active;
            invalidateFilter();
        }
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!active_ || files == nullptr) {
            return true;
        }
        const QModelIndex index = files->index(row, 0, parent);
        if (files->isDir(index)) {
            return true;
        }
        const QString name = files->fileName(index);
        for (const QRegularExpression& pattern : patterns_) {
            if (pattern.match(name).hasMatch()) {
                return true;
            }
        }
        return files->fileInfo(index).isExecutable();
    }

  private:
    std::vector<QRegularExpression> patterns_;
    bool active_ = true;
};

}  // namespace

QStringList ApplicationPatterns() {
    // Scripts, AppImages and desktop entries can be told by their names.
    return {QStringLiteral("*.sh"),      QStringLiteral("*.bash"), QStringLiteral("*.py"),
            QStringLiteral("*.pl"),      QStringLiteral("*.rb"),   QStringLiteral("*.AppImage"),
            QStringLiteral("*.desktop"), QStringLiteral("*.run"),  QStringLiteral("*.bin"),
            QStringLiteral("*.exe"),     QStringLiteral("*.bat"),  QStringLiteral("*.cmd")};
}

QStringList BrowseFilters() {
    const auto named = [](const char* name, const char* patterns) {
        return QString::fromLatin1(name) + QStringLiteral(" (") + QString::fromLatin1(patterns) +
               QStringLiteral(")");
    };
    return {
        named(form::kFilterApplications, "*"),
        named(form::kFilterMultimedia,
              "*.mp3 *.avi *.wav *.snd *.mpg *.jpg *.bmp *.ogg *.oga *.opus *.flac *.m4a *.aac "
              "*.mp4 *.mkv *.webm *.mov *.mpeg *.jpeg *.png *.gif *.webp *.svg"),
        named(form::kFilterAllFiles, "*"),
    };
}

void SetBrowseFilters(QFileDialog& dialog) {
    auto* filter = new TApplicationsFilter(&dialog);
    dialog.setProxyModel(filter);  // the dialog owns it
    // The labels only: "Applications (*)" would tell the user the wrong thing.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = BrowseFilters();
    dialog.setNameFilters(filters);
    // The user's choice arrives by its label; the choice below, made in code,
    // does not arrive at all: the filter starts active.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, filter, [filter](const QString& chosen) {
            filter->SetActive(chosen.startsWith(QString::fromLatin1(form::kFilterApplications)));
        });
    dialog.selectNameFilter(filters.first());
}

std::string BrowseInitialFolder(const std::string& target, const std::string& programFolder) {
    return form::BrowseInitialFolder(target, programFolder, "/", [](const std::string& folder) {
        std::error_code error;
        return std::filesystem::is_directory(folder, error);
    });
}

}  // namespace zephrant
