<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>BLCtrlr</name>
    <message>
        <source>Open Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDR Batch</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BLPlugin</name>
    <message>
        <source>Browse Light</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>環境設定...</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Lernix...</source>
        <translation>Lernix...</translation>
    </message>
    <message>
        <source>%1 Online Help...</source>
        <translation>%1 オンラインヘルプ...</translation>
    </message>
    <message>
        <source>Video Tutorials</source>
        <translation>ビデオチュートリアル</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>Provide Feedback...</source>
        <translation>フィードバックを送信...</translation>
    </message>
    <message>
        <source>Help Improve Varnel Products...</source>
        <translation>Varnel 製品の改善に協力...</translation>
    </message>
    <message>
        <source>Show Varnel Log</source>
        <translation>Varnel のログを表示</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>%1 について</translation>
    </message>
</context>
<context>
    <name>BLView</name>
    <message>
        <source>Retouch a Portrait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a photo with prominent faces to get started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Photos...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Sample Photo...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically retouch every face in an entire shoot.  Just select the folder where the photos live.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Process...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create an HDR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select an exposure-bracketed series of photos to create a new HDR photo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically create new HDR photos from an entire shoot. Just put each exposure-bracketed series into sub-folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit a Single Photo</source>
        <translation>1 枚の写真を編集</translation>
    </message>
    <message>
        <source>Jump straight into editing a single photo.</source>
        <translation>1 枚の写真の編集をすぐに始めます。</translation>
    </message>
    <message>
        <source>Edit Photo</source>
        <translation>写真を編集</translation>
    </message>
    <message>
        <source>Automatically create apply photos from an entire shoot. Just put each exposure-bracketed series into sub-folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a photo to resize.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Photo...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically resize photos. Just select a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Files or Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag and drop photos or folders here to get started, or press the Open Photos button.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically reduce the noise of every photo in an entire shoot.  Just select the folder where the photos live.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message>
        <source>Delete Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File not found &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRAddKeywordDlg</name>
    <message>
        <source>Add Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nest inside of &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRAddToCatalogDlg</name>
    <message>
        <source>The selected %1 %2 in the Browse tab will be copied to your selected Catalog Folder below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to My Catalogs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cataloged Folders</source>
        <translation>カタログフォルダー</translation>
    </message>
    <message>
        <source>New Subfolder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Files  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(not available across drives)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Please select a catalog location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new subfolder name will collide with an existing folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name “%1” cannot be used for a folder.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRAlbumNameDialog</name>
    <message>
        <source>New Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a name for the album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add selected items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editable Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Originals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name holds characters a file name cannot have.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a name for the album.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty Album Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An album name can have at most %1 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Album Name Too Long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An album named &apos;%1&apos; already exists.</source>
        <translation>「%1」という名前のアルバムはすでに存在します。</translation>
    </message>
    <message>
        <source>Duplicate Album Name</source>
        <translation>アルバム名の重複</translation>
    </message>
</context>
<context>
    <name>BRAlbumsPane</name>
    <message>
        <source>Albums</source>
        <translation>アルバム</translation>
    </message>
    <message>
        <source>Click + button or drag &amp; drop photos on the + button to create an Album</source>
        <translation>+ をクリックするか、写真を + にドラッグ アンド ドロップしてアルバムを作成します</translation>
    </message>
    <message>
        <source>Create Album...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Publish to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpublish from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish Sync Previews</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish Original Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Album</source>
        <translation>アルバム名を変更</translation>
    </message>
    <message>
        <source>You can only change this if you are connected to the internet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The album is at the top level already</source>
        <translation>アルバムはすでに最上位にあります</translation>
    </message>
    <message>
        <source>This album cannot be moved</source>
        <translation>このアルバムは移動できません</translation>
    </message>
    <message>
        <source>This album is not one of yours to delete</source>
        <translation>このアルバムはあなたのものではないため削除できません</translation>
    </message>
    <message>
        <source>This album is not one of yours to rename</source>
        <translation>このアルバムはあなたのものではないため名前を変更できません</translation>
    </message>
</context>
<context>
    <name>BRAlbumsPaneModel</name>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRBreadcrumbMgr</name>
    <message>
        <source>Extras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Results</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRCancelPreviewsThread</name>
    <message>
        <source>Scanning Files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelling Thumbnail Generation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRCaptureDateDialog</name>
    <message>
        <source>Edit Capture Date</source>
        <translation>撮影日時を編集</translation>
    </message>
    <message>
        <source>Adjustment Type</source>
        <translation>調整の種類</translation>
    </message>
    <message>
        <source>Set to Create Date</source>
        <translation>作成日に設定</translation>
    </message>
    <message>
        <source>Adjust Timezone  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Specific Date </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation>オリジナル</translation>
    </message>
    <message>
        <source>Corrected</source>
        <translation>修正後</translation>
    </message>
</context>
<context>
    <name>BRCatalogedFolderConfirmDialog</name>
    <message>
        <source>Make Cataloged Folder</source>
        <translation>カタログフォルダーにする</translation>
    </message>
    <message>
        <source>Cataloging a folder enables searching, viewing sub-folder contents, and auto-tracking of changes in the folder. It will also cache previews for viewing photos instantly. It can take time, but is done in the background.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size of Previews</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editable Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Originals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud Sync</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRCloudSourceDialog</name>
    <message>
        <source>CLOUD_SOURCE_NAME cannot be found. Would you like to locate your CLOUD_SOURCE_NAME folder?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOUD_SOURCE_NAME does not appear to be installed or is not using the default configuration. Press Locate to choose your CLOUD_SOURCE_NAME location.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOUD_SOURCE_NAME Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隠す</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Locate cloud source</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRCloudSourceViewStrategy</name>
    <message>
        <source>Cloud Services</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRCommonMetadataController</name>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
</context>
<context>
    <name>BRCompareController</name>
    <message>
        <source>Too Many Photos for View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maximum number of photos in Compare View is %1.  Please deselect some photos and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Photo Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
</context>
<context>
    <name>BRController</name>
    <message>
        <source>Wait until the work under way ends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the photos first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A layered photo&apos;s settings are its layers&apos;: change them in the edit module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>レーティング</translation>
    </message>
    <message>
        <source>Labels are not set here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop files turn in the program that made them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate CW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate CCW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select photos only (no folders) first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Settings</source>
        <translation>設定をリセット</translation>
    </message>
    <message>
        <source>Select the photo whose settings to copy first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no settings to copy: edit it first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No settings have been copied yet: choose Copy Settings first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No photo has been edited yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Versions are made of photos, not of videos or layered photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not offered for what this view shows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the photos or folders first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extras are copied with the Extras Manager</source>
        <translation>エクストラはエクストラマネージャーでコピーします</translation>
    </message>
    <message>
        <source>The clipboard holds no files: copy some first</source>
        <translation>クリップボードにファイルがありません。先にコピーしてください</translation>
    </message>
    <message>
        <source>Add Subfolder</source>
        <translation>サブフォルダーを追加</translation>
    </message>
    <message>
        <source>Subfolders are added inside a folder: open one first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to my Catalogs...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no cataloged folder yet: add one first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Cataloged Folder</source>
        <translation>カタログフォルダーにする</translation>
    </message>
    <message>
        <source>Select one folder first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the folders to add first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpublish from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh Sync with %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Debug Dialog...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Original...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Album Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Directory Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select one photo or folder first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reveal in Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message>
        <source>Add to Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Albums are not put into albums</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders are not put into albums: select photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Albums</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no album yet: create one in the albums pane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open an album and select its photos first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit in %1</source>
        <translation>%1 で編集</translation>
    </message>
    <message>
        <source>The photo&apos;s settings are still loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select two photos or more first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open As Layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select two photos or more, or a folder, first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create HDR...</source>
        <translation>HDR を作成...</translation>
    </message>
    <message>
        <source>Create Focus Stack...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Time-Lapse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to SmugMug...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the photos or videos to publish first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Export...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Export takes one photo: select one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>プリント...</translation>
    </message>
    <message>
        <source>Select the photos to print first (no folders)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>高速</translation>
    </message>
    <message>
        <source>Accurate</source>
        <translation>正確</translation>
    </message>
    <message>
        <source>Getting Started...</source>
        <translation>はじめに...</translation>
    </message>
    <message>
        <source>Open the desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default browse location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See your cataloged folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See your local drives</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See cloud sources</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See your albums</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sortelle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Pano</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation>パノラマ</translation>
    </message>
    <message>
        <source>HDR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time-Lapse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>書き出し...</translation>
    </message>
    <message>
        <source>The volume that contains Browse&apos;s disk cache is out of space. Please free up space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of Disk Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Folder to Catalog</source>
        <translation>カタログに登録するフォルダーを選択</translation>
    </message>
    <message>
        <source>No Cataloged Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It looks like you don’t have any cataloged folders yet. Cataloged folders keep track of your photos automatically, making them faster to browse and search. To create one, go to the file menu and select Add Cataloged Folder.</source>
        <translation>カタログフォルダーはまだありません。カタログフォルダーは写真を自動的に管理するので、参照や検索が速くなります。作成するには、ファイルメニューの「カタログフォルダーを追加」を選択します。</translation>
    </message>
    <message>
        <source>macOS 10.15 Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ResolveDuplicateFolders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not available on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Storage is not configured</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please configure the storage provider for %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync to Nimbrel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload Original to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder you selected is not writable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The save location is out of disk space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download originals generated the error %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> %1 originals were successfully downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No originals were downloaded. Error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There were %1 failures.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Backblaze for User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug Info for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export with Previous</source>
        <translation>前回の設定で書き出し</translation>
    </message>
    <message>
        <source>Nothing has been exported yet. Choose File &gt; Export... to choose how the photos are exported; this item then repeats it.</source>
        <translation>まだ何も書き出されていません。ファイル &gt; 書き出し... で写真の書き出し方法を選ぶと、この項目でそれを繰り返せます。</translation>
    </message>
    <message>
        <source>Remove From Album</source>
        <translation>アルバムから削除</translation>
    </message>
    <message>
        <source>Batch HDR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new HDR photos from the selected folders?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The contents of each selected folder will be used to create a new merged HDR photo.The new HDR photo will live in the folder for the source brackets.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create HDR Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets must be applied to layers in this photo type. Open the photo, select a layer, then add a preset.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Selected Photos as Layers?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This will combine the selected photos as a layer stack into a new photo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The files can not be opened as layers because the file &quot;%1&quot; is not supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 x %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;Mixed&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Metadata on all the selected photos?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>, </source>
        <comment>artists separator</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> sec</source>
        <comment>Metadata Exposure shutter speed units</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Metadata from Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to update metadata from the file? This operation will overwrite some or all of the existing metadata.</source>
        <translation>ファイルからメタデータを更新しますか? 既存のメタデータの一部またはすべてが上書きされます。</translation>
    </message>
    <message>
        <source>The metadata could not be read from the selected photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to read it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be read. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Sub-Folder Contents</source>
        <translation>サブフォルダーの内容を表示</translation>
    </message>
    <message>
        <source>Show Sub-Album Contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No photos match the filter: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Selected - %2 Total</source>
        <translation>%1 個選択 - 合計 %2</translation>
    </message>
    <message>
        <source>%1 of %2 Selected - %3 Total</source>
        <translation>%2 個中 %1 個選択 - 合計 %3</translation>
    </message>
    <message>
        <source>The settings of the photos could not be changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This preset holds no edit settings, so it cannot be applied to photos here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>There are not enough photos to create a Time-Lapse.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change the size of the thumbnails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the compare magnification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the preview magnification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is now the picture of &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit or Zoom in?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-clicking in Browse can either Zoom-in using Detail View or it can Edit the photo.  Which would you prefer? (This can be changed later in Preferences)</source>
        <translation>参照画面でダブルクリックすると、詳細表示で拡大するか、写真を編集できます。どちらにしますか? (後で環境設定で変更できます)</translation>
    </message>
    <message>
        <source>Zoom-In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Select the photos or videos to send first</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>The metadata of %n photos could not be read; they were left as they were.</source>
        <translation>
            <numerusform>%n 枚の写真のメタデータを読み込めませんでした。写真は変更されていません。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Items</source>
        <translation>
            <numerusform>%n 項目</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Metadata change will be applied to the %n selected photos.</source>
        <translation>
            <numerusform>メタデータの変更は選択した %n 枚の写真に適用されます。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRCreateAlbumDlg</name>
    <message>
        <source>Create a new gallery for your photos and videos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Private</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Create</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The gallery name is already in use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The gallery could not be created (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Level</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRDateRangeDialog</name>
    <message>
        <source>Date Range</source>
        <translation>期間</translation>
    </message>
    <message>
        <source>Set the Date and Time Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the Start Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the End Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Range Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The start date cannot be after the end date.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRDeleteAllInstancesOfKeywordCmd</name>
    <message>
        <source>Deleting Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing Keyword from Photos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRDetailViewController</name>
    <message>
        <source>No Photo Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is %2 x %3 pixels: too large to show at 100 % here (its pixels alone need %4 of memory). It is shown enlarged from a smaller picture; open it in the resize module to work on it at full size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actual Pixels</source>
        <translation>100% 表示</translation>
    </message>
</context>
<context>
    <name>BRDetailViewLoadCmd</name>
    <message>
        <source>Loading Photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BREditKeywordCmd</name>
    <message>
        <source>Edit Keyword</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BREditKeywordDlg</name>
    <message>
        <source>Edit Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyword Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a non-empty keyword.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A keyword cannot hold &quot;|&quot; or &quot;&lt;&quot; or end with &quot;*&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFavoriteSourceDialog</name>
    <message>
        <source>Cataloged Folders Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt; FAVORITE_SOURCE_NAME not found. Click the Locate button to Locate it or the Delete button to delete the cataloged folder.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Locate Cataloged Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFilterPane</name>
    <message>
        <source>Show red labeled photos</source>
        <translation>レッドラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show yellow labeled photos</source>
        <translation>イエローラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show green labeled photos</source>
        <translation>グリーンラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show blue labeled photos</source>
        <translation>ブルーラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show purple labeled photos</source>
        <translation>パープルラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show un-labeled photos</source>
        <translation>ラベルなしの写真を表示</translation>
    </message>
    <message>
        <source>Show one-star photos</source>
        <translation>星 1 つの写真を表示</translation>
    </message>
    <message>
        <source>Show two-star photos</source>
        <translation>星 2 つの写真を表示</translation>
    </message>
    <message>
        <source>Show three-star photos</source>
        <translation>星 3 つの写真を表示</translation>
    </message>
    <message>
        <source>Show four-star photos</source>
        <translation>星 4 つの写真を表示</translation>
    </message>
    <message>
        <source>Show five-star photos</source>
        <translation>星 5 つの写真を表示</translation>
    </message>
    <message>
        <source>Advanced Search</source>
        <translation>詳細検索</translation>
    </message>
    <message>
        <source>Liked</source>
        <translation>いいね</translation>
    </message>
    <message>
        <source>Five Stars</source>
        <translation>星 5 つ</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>最近使用した項目</translation>
    </message>
    <message>
        <source>Cataloged</source>
        <translation>カタログ登録済み</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show liked photos</source>
        <translation>いいねの写真を表示</translation>
    </message>
    <message>
        <source>Show photos that haven&apos;t been set</source>
        <translation>未設定の写真を表示</translation>
    </message>
    <message>
        <source>Show disliked photos</source>
        <translation>よくないの写真を表示</translation>
    </message>
    <message>
        <source>Filter date by range</source>
        <translation>日付を期間で絞り込む</translation>
    </message>
    <message>
        <source>Match All Criteria</source>
        <translation>すべての条件に一致</translation>
    </message>
    <message>
        <source>Match Any Criteria</source>
        <translation>いずれかの条件に一致</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>フィルター</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Equal</source>
        <translation>等しい</translation>
    </message>
    <message>
        <source>Less Than or Equal</source>
        <translation>以下</translation>
    </message>
    <message>
        <source>Greater Than or Equal</source>
        <translation>以上</translation>
    </message>
    <message>
        <source>All Time</source>
        <translation>すべての期間</translation>
    </message>
    <message>
        <source>Created Today</source>
        <translation>今日作成</translation>
    </message>
    <message>
        <source>Created Last 7 Days</source>
        <translation>過去 7 日間に作成</translation>
    </message>
    <message>
        <source>Created Last 30 Days</source>
        <translation>過去 30 日間に作成</translation>
    </message>
    <message>
        <source>Created This Year</source>
        <translation>今年作成</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Greater Than or Equal To</source>
        <translation>以上</translation>
    </message>
    <message>
        <source>Turn all filters on or off (%1)</source>
        <translation>すべてのフィルターをオン/オフ (%1)</translation>
    </message>
    <message>
        <source>Filter Current Photos</source>
        <translation>現在の写真を絞り込む</translation>
    </message>
    <message>
        <source>Search Cataloged Folders</source>
        <translation>カタログフォルダーを検索</translation>
    </message>
    <message>
        <source>Search All Photos</source>
        <translation>すべての写真を検索</translation>
    </message>
    <message>
        <source>Search %1</source>
        <translation>%1 を検索</translation>
    </message>
    <message>
        <source>Search photos in this catalog</source>
        <translation>このカタログの写真を検索</translation>
    </message>
    <message>
        <source>Filter photos in the current view</source>
        <translation>現在の表示の写真を絞り込む</translation>
    </message>
    <message>
        <source>Search photos across all catalogs</source>
        <translation>すべてのカタログで写真を検索</translation>
    </message>
    <message>
        <source>Search photos in all catalogs and %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search photos in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the text “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 star</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 exactly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or fewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>label %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> or </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a like or dislike mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>taken %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equal To</source>
        <translation>等しい</translation>
    </message>
    <message>
        <source>Less Than or Equal To</source>
        <translation>以下</translation>
    </message>
</context>
<context>
    <name>BRFilterPaneStyles</name>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style With Current Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save New Style...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete a Style...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would you like to update the %1 style with the current settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Saved Search</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFilterPresetNameDialog</name>
    <message>
        <source>Filter Preset Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the Preset Name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarAlgorithm</name>
    <message>
        <source>Group %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarAutomarkCmd</name>
    <message>
        <source>Applying Auto Mark Rules</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarCmd</name>
    <message>
        <source>Grouping Similar Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching Folders...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarController</name>
    <message>
        <source>Reject All Marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete All Marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject Marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 similar photos in %2 groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group %1 of %2 | %3 of %4 Marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message numerus="yes">
        <source>%n photos have no capture date and were not compared. Set Advanced &gt; Time Gap to 0 to compare photos without one.</source>
        <translation>
            <numerusform>%n 枚の写真には撮影日がないため比較されませんでした。撮影日のない写真を比較するには、[詳細] &gt; [時間間隔] を 0 にしてください。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRFindSimilarDlg</name>
    <message>
        <source>Sortelle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比較</translation>
    </message>
    <message>
        <source>Reject Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Mark</source>
        <translation>自動マーク</translation>
    </message>
    <message>
        <source>Rules...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock Pan &amp;&amp; Zoom</source>
        <translation>パン &amp;&amp; ズームをロック</translation>
    </message>
    <message>
        <source>Match All</source>
        <translation>すべてを一致</translation>
    </message>
    <message>
        <source>New Subfolder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip Group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Content Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your selection includes photos from %1. These photos will not yield any results.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome to Sortelle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sortelle has grouped your photos based on search mode. In each group, you can mark, with the checkbox, which photos you want to resolve by rejecting, deleting, or moving to a new subfolder. You can skip a group to close it if you don&apos;t want to take further action on it. To resolve groups automatically, enable Auto Mark.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the compare magnification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change the size of the thumbnails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from Group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Auto Mark?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto mark compares the metadata for each photo in a group. If possible it will pick the best photo in the group and mark all others so you can resolve them. You can adjust the rules Auto Mark uses to select the best photo in the preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t Show Me This Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarGridDelegate</name>
    <message>
        <source>New Subfolder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject Marked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip Group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1  (%2 of %3 marked)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarMoveCmd</name>
    <message>
        <source>Cannot Move Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be the name of a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The marked photos are in more than one folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorry, an error occured moving the photos (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Sub-Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarOptionsPane</name>
    <message>
        <source>Folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Matching Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Gap (sec)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPS Distance (meters)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Find Duplicates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Similar Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group by Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group by Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Same Name &amp; Extension</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Same Base Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Similar Names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Same Dimensions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Same Aspect Ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Cataloged Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search %1</source>
        <translation>%1 を検索</translation>
    </message>
    <message>
        <source>Select a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarRecycleUndoCmd</name>
    <message>
        <source>Delete Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete these photos?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> This is not undoable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
</context>
<context>
    <name>BRFindSimilarRejectUndoCmd</name>
    <message>
        <source>Rejecting Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Mark Photos Rejected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorry, an error occured marking the photos rejected (%1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarResults</name>
    <message>
        <source>Merging results</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimilarWizardDlg</name>
    <message>
        <source>Sortelle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>① Search Which Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>② Search Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Similar Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Same Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Same Place</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note: Searching can take several minutes for large photo collections.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Find</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFindSimiliarMetadataPane</name>
    <message>
        <source>File Info</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFocusStackDlg</name>
    <message>
        <source>Focus Stacking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layered Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save output as multiple layers with layer masks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos couldn’t be sorted automatically based on focus depth metadata. The Depth of Field slider may show inconsistent results.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Depth of Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The nearest and the farthest photo that take part</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Masks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show which photo each part of the result is taken from.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Develop</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>Return to Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Masks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus Stack</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have write permissions for the destination folder.  Please choose an alternate place to save the Focus Stack output.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an alternate place to save the Focus Stack output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus Stack Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n Photos</source>
        <translation>
            <numerusform>%n 枚中 %1 枚の写真</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRFocusStackMgr</name>
    <message>
        <source>Not Enough Photos to Create a Focus Stack</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too few valid photos were found. This can happen if we detect the photo&apos;s metadata is not similar. The type, orientation, and dimensions settings need to match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus Stack</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too Many Photos for Focus Stack creation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maximum number of photos for Focus Stack creation is %1.  Please deselect some photos and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus Stacking</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n photos</source>
        <translation>
            <numerusform>%n 枚の写真</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRFoldersPane</name>
    <message>
        <source>Click + button or drag &amp; drop a folder onto the + button to create a new Cataloged Folder</source>
        <translation>+ をクリックするか、フォルダーを + にドラッグ アンド ドロップしてカタログフォルダーを作成します</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>お気に入り</translation>
    </message>
    <message>
        <source>Cataloged Folders</source>
        <translation>カタログフォルダー</translation>
    </message>
    <message>
        <source>Catalog System Folder?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a system location. Cataloging it can take a very long time and catalog many files that are not photos. Do you want to catalog it anyway?</source>
        <translation>「%1」はシステムの場所です。カタログに登録すると非常に時間がかかり、写真以外の多くのファイルも登録されます。それでも登録しますか?</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>名前を変更...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Add Subfolder</source>
        <translation>サブフォルダーを追加</translation>
    </message>
    <message>
        <source>Remove from Favorites</source>
        <translation>お気に入りから削除</translation>
    </message>
    <message>
        <source>Make Cataloged Folder</source>
        <translation>カタログフォルダーにする</translation>
    </message>
    <message>
        <source>Remove Cataloged Folder</source>
        <translation>カタログフォルダーを削除</translation>
    </message>
    <message>
        <source>Preview Size</source>
        <translation>プレビューのサイズ</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message>
        <source>Select Folder to Catalog</source>
        <translation>カタログに登録するフォルダーを選択</translation>
    </message>
    <message>
        <source>Remove Cataloged Folder?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove the Cataloged Folder &apos;%1&apos;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locate %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpublish from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Device...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpublish Folder?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to unpublish the %1 Folder &apos;%2&apos;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can only change this if you are connected to the internet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This will remove the device from %1. Any original photos published from the device will be removed from %1 cloud storage. Make sure you have downloaded any important photos before you remove this device. This operation cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Removing &quot;%1&quot; will permanently delete all original photos from this device on %2 cloud storage. Are you sure?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>書き出し...</translation>
    </message>
    <message>
        <source>Export with Preset</source>
        <translation>プリセットで書き出し</translation>
    </message>
    <message>
        <source>No Export Presets</source>
        <translation>書き出しプリセットなし</translation>
    </message>
    <message>
        <source>The drive of this folder is not connected</source>
        <translation>このフォルダーのドライブが接続されていません</translation>
    </message>
    <message>
        <source>This folder cannot be written</source>
        <translation>このフォルダーには書き込めません</translation>
    </message>
    <message>
        <source>Extras are copied with the Extras Manager</source>
        <translation>エクストラはエクストラマネージャーでコピーします</translation>
    </message>
    <message>
        <source>This row is not a folder to copy</source>
        <translation>この行はコピーできるフォルダーではありません</translation>
    </message>
    <message>
        <source>The clipboard holds no files: copy some first</source>
        <translation>クリップボードにファイルがありません。先にコピーしてください</translation>
    </message>
    <message>
        <source>Nothing can be pasted into this row</source>
        <translation>この行には何もペーストできません</translation>
    </message>
    <message>
        <source>This row cannot be renamed here</source>
        <translation>この行はここでは名前を変更できません</translation>
    </message>
    <message>
        <source>This row cannot be deleted here</source>
        <translation>この行はここでは削除できません</translation>
    </message>
    <message>
        <source>No subfolder can be added to this row</source>
        <translation>この行にはサブフォルダーを追加できません</translation>
    </message>
    <message>
        <source>This folder lies in a cataloged folder already</source>
        <translation>このフォルダーはすでにカタログフォルダー内にあります</translation>
    </message>
    <message>
        <source>This cataloged folder cannot be removed now</source>
        <translation>このカタログフォルダーは今は削除できません</translation>
    </message>
    <message>
        <source>Only a cataloged folder&apos;s own row is removed from the catalog</source>
        <translation>カタログから削除できるのはカタログフォルダー自体の行だけです</translation>
    </message>
    <message>
        <source>Preview sizes are set on a cataloged folder&apos;s own row</source>
        <translation>プレビューのサイズはカタログフォルダー自体の行で設定します</translation>
    </message>
    <message>
        <source>Save an export preset in the export dialog first</source>
        <translation>先に書き出しダイアログで書き出しプリセットを保存してください</translation>
    </message>
</context>
<context>
    <name>BRFoldersPaneModelHiddenRoot</name>
    <message>
        <source>Cataloged Folders</source>
        <translation>カタログフォルダー</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>お気に入り</translation>
    </message>
    <message>
        <source>Local Drives</source>
        <translation>ローカルドライブ</translation>
    </message>
    <message>
        <source>Cloud Storage</source>
        <translation>クラウドストレージ</translation>
    </message>
</context>
<context>
    <name>BRFoldersPaneModelRootCloudService</name>
    <message>
        <source>Click to locate your %1 folder.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFoldersPaneModelRootVolume</name>
    <message>
        <source>&quot;%1&quot; cannot be ejected here: ejecting needs the udisks2 service.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be ejected. It may be in use by another program.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFullscreenPreview</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRGridController</name>
    <message>
        <source>a folder or album it names is no longer in the catalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one of its rules cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the catalog is not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the catalog file is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there was not enough memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the catalog reported an error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the catalog answered “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The search could not be run: %1 (error %2). No photos are shown for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos could not be checked against the search: %1 (error %2). The grid may lack some photos or show some that no longer match until the search runs again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRHDRBatchMgr</name>
    <message>
        <source>HDR Batch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder &apos;%1&apos; Not found in DB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Folder for HDR photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gathering HDR Batch Work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating HDR Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found %1 HDR Jobs. %2 Jobs completed successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation was canceled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDR Batch Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not access root folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing HDR photo for Folder &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create HDR job for path &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to load HDR jobs for folder &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error discovering photo &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating HDR photo for &apos;%1&apos;
Folder %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create the HDR photo for folder &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipping folder &apos;%1&apos;. Not enough usable photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Folder &apos;%1&apos; holds more than %n photos; left out: %2</source>
        <translation>
            <numerusform>フォルダー「%1」には %n 枚を超える写真があります。除外: %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRHDRChooseDlg</name>
    <message>
        <source>Choose HDR Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose your preferred default look. These settings can be adjusted at any time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modest tonal mapping with no automatic adjustments.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Natural Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modest tonal mapping with automatic tone adjustments.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surreal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strong tonal mapping with enhanced details and color. No automatic adjustments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surreal Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strong tonal mapping with enhanced details, color and automatic tonal adjustments.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRHDRDlg</name>
    <message>
        <source>Create HDR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default Look</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Very High</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deghosting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Ghosting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Develop</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Open in</source>
        <translation>開くアプリケーション</translation>
    </message>
    <message>
        <source>Tone &amp;&amp; Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDR Look</source>
        <translation>HDR 風</translation>
    </message>
    <message>
        <source>Set as Reference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have write permissions for the destination folder.  Please choose an alternate place to save the HDR output.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an alternate place to save the HDR output</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n photos, %2 EV Range</source>
        <translation>
            <numerusform>%n 枚中 %1 枚の写真、%2 EV の範囲</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRHDRMgr</name>
    <message>
        <source>Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Natural Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surreal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surreal Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merging</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>保存中</translation>
    </message>
    <message>
        <source>These files cannot be merged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDR Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too Many Photos for HDR creation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maximum number of photos for HDR creation is %1.  Please deselect some photos and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Enough Photos to Create an HDR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too few valid photos were found. This can happen if we detect the photos metadata are not similar. The camera, dimensions, focal length and aperture setting need to match.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRHDRPlugin</name>
    <message>
        <source>HDR</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportAddMetaDataPane</name>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>パープル</translation>
    </message>
    <message>
        <source>Add Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Author</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>キーワード</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Editable EXIF:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Comment</source>
        <translation>ユーザーコメント</translation>
    </message>
    <message>
        <source>GPS</source>
        <translation>GPS</translation>
    </message>
    <message>
        <source>Contact:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Job Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>City</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postal Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Headline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subject Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desc. Writer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description Writer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intellect. Genre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intellectual Genre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scene Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sublocation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Job Identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creditline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage Terms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>, </source>
        <comment>artists separator</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportAddPresetPane</name>
    <message>
        <source>Photo Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Use Settings from Previous Edit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportDestinationPane</name>
    <message>
        <source>Destination</source>
        <translation>書き出し先</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>Put in Subfolder</source>
        <translation>サブフォルダーに保存</translation>
    </message>
    <message>
        <source>Secondary Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generate Subfolders</source>
        <translation>サブフォルダーを生成</translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Recent Locations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cataloged Folders</source>
        <translation>カタログフォルダー</translation>
    </message>
    <message>
        <source>Current Browse Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have write permissions for the chosen directory.  Please choose another.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the destination directory</source>
        <translation>書き出し先のフォルダーを選択</translation>
    </message>
    <message>
        <source>Folder Already Exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the backup location</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportDlg</name>
    <message>
        <source>Change the size of the thumbnails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Preset</source>
        <translation>プリセットを読み込み</translation>
    </message>
    <message>
        <source>Import from Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include Subfolders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eject When Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t Import Duplicates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Shooting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tethered Shooting</source>
        <translation>テザー撮影</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Choose Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot add item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import source already exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source has no photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No photos or videos found on the camera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No photos found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No photos or videos were found on the camera or phone.  Please make sure the device fully powered and unlocked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error finding camera contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error encountered finding camera contents.  Try reconnecting the camera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The import destination %1 does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The import destination %1 is not writeable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files</source>
        <translation>
            <numerusform>%n 個中 %1 個のファイル</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n 個のファイル</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRImportDlgPresetController</name>
    <message>
        <source>Update Preset With Current Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save New Preset...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Preset...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Preset</source>
        <translation>プリセットを更新</translation>
    </message>
    <message>
        <source>Update Preset?</source>
        <translation>プリセットを更新しますか？</translation>
    </message>
    <message>
        <source>Would you like to update the %1 preset with the current settings?</source>
        <translation>プリセット %1 を現在の設定で更新しますか？</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Preset Name</source>
        <translation>プリセット名</translation>
    </message>
</context>
<context>
    <name>BRImportEditCaptureDatePane</name>
    <message>
        <source>Edit Capture Date</source>
        <translation>撮影日時を編集</translation>
    </message>
    <message>
        <source>    Adjustment Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Specific Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust TimeZone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set To Creation Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corrected:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportJob</name>
    <message>
        <source>No items to import are selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The destination does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new subfolder &quot;%1&quot; is not a folder name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An import from %1 is already running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup location %1 is not available. Do you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied copying files to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination %1 is out of space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error saving %1 to destination.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not eject the device %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It appears the Import source has gone offline.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error downloading item %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error extracting path for item %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a symbolic link, not a photo; it was not imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A volume went offline.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The volume %1 has gone offline.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error copying %1 to temp location.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error extracting metadata for item %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error generating destination path for item %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error generating name for item %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error setting metadata for item %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error assigning preset to destination photo %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error assigning preset to backup photo %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error saving %1 to backup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sidecar %1 is a symbolic link; %2 was imported without it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import name conflict. %1 was renamed to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import name conflict during backup. %1 was renamed to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup %1 is out of space.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportPtpController</name>
    <message>
        <source>Reading Camera Contents....</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportRenamePane</name>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Name Field is Empty</source>
        <translation>名前フィールドが空です</translation>
    </message>
    <message>
        <source>The file name field is empty.</source>
        <translation>ファイル名のフィールドが空です。</translation>
    </message>
</context>
<context>
    <name>BRKeywordCmd</name>
    <message>
        <source>Finding Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changing Photos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRKeywordsPane</name>
    <message>
        <source>Keyword List</source>
        <translation>キーワードリスト</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Keyword List Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assign Keyword to Selected Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Keyword from Selected Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Keyword...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Keyword...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Keyword...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Cataloged Photos with Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Keywords...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Keywords...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Keywords?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Failed to save Keywords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open the file to save the keyword list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Keywords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Keywords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the keywords in this pane first</source>
        <translation>先にこのパネルでキーワードを選択してください</translation>
    </message>
    <message>
        <source>Select the photos in the grid first</source>
        <translation>先にグリッドで写真を選択してください</translation>
    </message>
    <message>
        <source>Select the keyword to add one under first</source>
        <translation>先に追加先となるキーワードを選択してください</translation>
    </message>
    <message>
        <source>Select one keyword to edit</source>
        <translation>編集するキーワードを 1 つ選択してください</translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to delete %n keywords from all photos? This cannot be undone.</source>
        <translation>
            <numerusform>%n 個のキーワードをすべての写真から削除しますか? この操作は取り消せません。</numerusform>
        </translation>
    </message>
    <message>
        <source>Keywords to Delete:</source>
        <translation>削除するキーワード:</translation>
    </message>
    <message numerus="yes">
        <source>Plus %n more...</source>
        <translation>
            <numerusform>ほか %n 個...</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRMapView</name>
    <message>
        <source>The map cannot be shown on this display.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRMapViewController</name>
    <message>
        <source>GPS lookup Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Click Here To Set Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>contributors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Satellite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search the Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Street</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Internet Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set GPS Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The place table of the time-zone database cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The geocoding service&apos;s host or access token in the settings cannot be used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Set the location of %n photos from their GPS coordinates</source>
        <translation>
            <numerusform>%n 枚の写真の場所を GPS 座標から設定しました</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Set the location of %1 of %n photos from their GPS coordinates; see the log for the others</source>
        <translation>
            <numerusform>%n 枚中 %1 枚の写真の場所を GPS 座標から設定しました。ほかの写真はログを参照してください</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRMenuView</name>
    <message>
        <source>Nothing has been exported yet: choose Export... first</source>
        <translation>まだ何も書き出されていません。先に「書き出し...」を選択してください</translation>
    </message>
    <message>
        <source>Select the photos to export</source>
        <translation>書き出す写真を選択してください</translation>
    </message>
    <message>
        <source>Select the photos to copy</source>
        <translation>コピーする写真を選択してください</translation>
    </message>
    <message>
        <source>There is nothing here to select</source>
        <translation>ここには選択できるものがありません</translation>
    </message>
    <message>
        <source>Everything here is selected already</source>
        <translation>ここはすべて選択済みです</translation>
    </message>
    <message>
        <source>Nothing is selected</source>
        <translation>何も選択されていません</translation>
    </message>
    <message>
        <source>Select the photos whose location to set</source>
        <translation>場所を設定する写真を選択してください</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>書き出し...</translation>
    </message>
    <message>
        <source>Export with Preset</source>
        <translation>プリセットで書き出し</translation>
    </message>
    <message>
        <source>Export with Previous</source>
        <translation>前回の設定で書き出し</translation>
    </message>
    <message>
        <source>Edit in %1</source>
        <translation>%1 で編集</translation>
    </message>
    <message>
        <source>No Export Presets</source>
        <translation>書き出しプリセットなし</translation>
    </message>
    <message>
        <source>Reset %1  (Internal Shortcut)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run Audit Job (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Message Bus (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Storage for User (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculate Storage Usage (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Editable Preview (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Original (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Download  (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Download No Images (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Storage Report (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Blurhash (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncronize Assets (Developer Tool)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lernix...</source>
        <translation>Lernix...</translation>
    </message>
    <message>
        <source>%1 Online Help...</source>
        <translation>%1 オンラインヘルプ...</translation>
    </message>
    <message>
        <source>Video Tutorials</source>
        <translation>ビデオチュートリアル</translation>
    </message>
    <message>
        <source>Getting Started...</source>
        <translation>はじめに...</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>Provide Feedback...</source>
        <translation>フィードバックを送信...</translation>
    </message>
    <message>
        <source>Help Improve Varnel Products...</source>
        <translation>Varnel 製品の改善に協力...</translation>
    </message>
    <message>
        <source>Show Varnel Log</source>
        <translation>Varnel のログを表示</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>%1 について</translation>
    </message>
    <message>
        <source>Disable Advanced Search</source>
        <translation>詳細検索を無効にする</translation>
    </message>
    <message>
        <source>Enable Advanced Search</source>
        <translation>詳細検索を有効にする</translation>
    </message>
    <message>
        <source>The advanced search has no criteria to reset</source>
        <translation>詳細検索にはリセットする条件がありません</translation>
    </message>
    <message>
        <source>Stop Slideshow</source>
        <translation>スライドショーを停止</translation>
    </message>
    <message>
        <source>Start Slideshow</source>
        <translation>スライドショーを開始</translation>
    </message>
    <message>
        <source>Info/Navigator</source>
        <translation>情報/ナビゲーター</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Select the photos or videos to send first</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRMergeDlgFrame</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>BRMetaDataPane</name>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>メタデータ</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>EXIF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show EXIF information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show IPTC information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location</source>
        <translation>場所</translation>
    </message>
    <message>
        <source>Show GPS Location information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>TessolExifWidget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TessolIptcWidget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Author</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Add Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>キーワード</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>寸法</translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation>カラースペース</translation>
    </message>
    <message>
        <source>Capture Date</source>
        <translation>撮影日時</translation>
    </message>
    <message>
        <source>User Comment</source>
        <translation>ユーザーコメント</translation>
    </message>
    <message>
        <source>GPS</source>
        <translation>GPS</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>Exposure Bias</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>レンズ</translation>
    </message>
    <message>
        <source>Exposure Prog.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exposure Program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metering Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>White Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus Distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Job Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>City</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postal Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Headline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subject Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desc. Writer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description Writer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intellect. Genre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intellectual Genre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scene Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sublocation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Job Identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creditline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage Terms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Altitude</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRNimbrel</name>
    <message>
        <source>%1 is not available on this platform.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRNimbrelSyncCmd</name>
    <message>
        <source>Sync to Nimbrel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRNoFoldersFoundDialog</name>
    <message>
        <source>Select a Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt; Click the Locate button to select a folder.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locate Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRPlugin</name>
    <message>
        <source>No metadata found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MetaData for </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MetaData</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save MetaData Dump...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The metadata could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save MetaData Database...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The catalog database could not be written to %1: error %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Cloud Database...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The cloud database could not be written to %1: error %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VXExploreService::catalog() currently needs an already scanned folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VXExploreService::catalog() error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Close the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Save the photo</source>
        <translation>写真を保存</translation>
    </message>
    <message>
        <source>Browse Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n items copied: Paste puts them in the folder shown</source>
        <translation>
            <numerusform>%n 個の項目をコピーしました: ペーストすると表示中のフォルダーに入ります</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRPublishController</name>
    <message>
        <source>Error publishing to SmugMug: %1 (Code: %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There were %1 errors publishing to SmugMug.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmugMug refused the sign-in. Sign out and sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmugMug could not take the upload. Try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmugMug gave an answer that could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publishing could not start.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRPublishDlg</name>
    <message>
        <source>Publish</source>
        <translation>公開</translation>
    </message>
    <message>
        <source>Use photo metadata for SmugMug title, caption, and keywords.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Gallery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Sized (Print or Client Delivery)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large (4000px on the long side)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium (2000px on the long side)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>Sign-in to SmugMug to continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Gallery...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> and </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to share %1 to SmugMug?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signing In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed in as %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publishing to SmugMug is not set up on this computer: it needs the SmugMug API key and secret in the settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmugMug could not be asked for a sign-in (Code: %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmugMug did not accept the sign-in (Code: %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please sign-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select a photo size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select a gallery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading Albums</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Getting album data...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n photos</source>
        <translation>
            <numerusform>%n 枚の写真</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n videos</source>
        <translation>
            <numerusform>%n 本のビデオ</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BRRecentPane</name>
    <message>
        <source>Recent</source>
        <translation>最近使用した項目</translation>
    </message>
    <message>
        <source>Clear Recent List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished">バージョン</translation>
    </message>
    <message>
        <source>No Recent Files or Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Recent list is empty</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRSaveMetaDataPresetDialog</name>
    <message>
        <source>Save Metadata Preset</source>
        <translation>メタデータプリセットを保存</translation>
    </message>
    <message>
        <source>Preset Name</source>
        <translation>プリセット名</translation>
    </message>
    <message>
        <source>Save What?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save preset. Please enter a preset name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save preset. The preset name cannot contain &apos;*&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save preset. The preset name must be unique.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save preset.  At least one setting must be selected.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRSearchAdvancedCmd</name>
    <message>
        <source>Searching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logging into %1...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRSearchCriteriaData</name>
    <message>
        <source>Aperture</source>
        <translation>絞り値</translation>
    </message>
    <message>
        <source>Author</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>カメラ</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Everything</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>ファイルパス</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height in Pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>レンズ</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutter Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time of Day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width in Pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Object Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Published</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRSearchViewStrategy</name>
    <message>
        <source>Search Results</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRSecondaryWindow</name>
    <message>
        <source>Fast</source>
        <translation>高速</translation>
    </message>
    <message>
        <source>Accurate</source>
        <translation>正確</translation>
    </message>
</context>
<context>
    <name>BRSecondaryWindowController</name>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate CW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate CCW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Selected - %2 Total</source>
        <translation>%1 個選択 - 合計 %2</translation>
    </message>
</context>
<context>
    <name>BRSecondaryWindowForm</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change the size of the thumbnails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW Previews</source>
        <translation>RAW プレビュー</translation>
    </message>
    <message>
        <source>Accurate processes the Raw data to create the preview, Fast uses the camera-embedded JPG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the preview magnification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the compare magnification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock Pan &amp;&amp; Zoom</source>
        <translation>パン &amp;&amp; ズームをロック</translation>
    </message>
    <message>
        <source>Match All</source>
        <translation>すべてを一致</translation>
    </message>
    <message>
        <source>Match all images to the Pan &amp; Zoom setting of the super-selected item.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRSmartAlbumDialog</name>
    <message>
        <source>Show un-labeled photos</source>
        <translation>ラベルなしの写真を表示</translation>
    </message>
    <message>
        <source>Show red labeled photos</source>
        <translation>レッドラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show yellow labeled photos</source>
        <translation>イエローラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show green labeled photos</source>
        <translation>グリーンラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show blue labeled photos</source>
        <translation>ブルーラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show purple labeled photos</source>
        <translation>パープルラベルの写真を表示</translation>
    </message>
    <message>
        <source>Show one-star photos</source>
        <translation>星 1 つの写真を表示</translation>
    </message>
    <message>
        <source>Show two-star photos</source>
        <translation>星 2 つの写真を表示</translation>
    </message>
    <message>
        <source>Show three-star photos</source>
        <translation>星 3 つの写真を表示</translation>
    </message>
    <message>
        <source>Show four-star photos</source>
        <translation>星 4 つの写真を表示</translation>
    </message>
    <message>
        <source>Show five-star photos</source>
        <translation>星 5 つの写真を表示</translation>
    </message>
    <message>
        <source>Smart Album</source>
        <translation>スマートアルバム</translation>
    </message>
    <message>
        <source>Smart Albums search all of your Cataloged Folders based on the criteria you define below.</source>
        <translation>スマートアルバムは、以下で定義した条件に基づいてすべてのカタログフォルダーを検索します。</translation>
    </message>
    <message>
        <source>Ratings &amp;&amp; Labels</source>
        <translation>レーティング &amp;&amp; ラベル</translation>
    </message>
    <message>
        <source>Show liked photos</source>
        <translation>いいねの写真を表示</translation>
    </message>
    <message>
        <source>Show photos that haven&apos;t been set</source>
        <translation>未設定の写真を表示</translation>
    </message>
    <message>
        <source>Show disliked photos</source>
        <translation>よくないの写真を表示</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>期間</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>ALBUM NAME</source>
        <translation>アルバム名</translation>
    </message>
    <message>
        <source>Duplicate Album Name</source>
        <translation>アルバム名の重複</translation>
    </message>
    <message>
        <source>An album named &apos;%1&apos; already exists.</source>
        <translation>「%1」という名前のアルバムはすでに存在します。</translation>
    </message>
    <message>
        <source>Missing search criteria</source>
        <translation>検索条件がありません</translation>
    </message>
    <message>
        <source>Please enter at least one search criteria.</source>
        <translation>検索条件を 1 つ以上入力してください。</translation>
    </message>
</context>
<context>
    <name>BRSmartAlbumMetaDataPanel</name>
    <message>
        <source>All Time</source>
        <translation>すべての期間</translation>
    </message>
    <message>
        <source>Created Today</source>
        <translation>今日作成</translation>
    </message>
    <message>
        <source>Created Last 7 Days</source>
        <translation>過去 7 日間に作成</translation>
    </message>
    <message>
        <source>Created Last 30 Days</source>
        <translation>過去 30 日間に作成</translation>
    </message>
    <message>
        <source>Created This Year</source>
        <translation>今年作成</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Equal</source>
        <translation>等しい</translation>
    </message>
    <message>
        <source>Less Than or Equal</source>
        <translation>以下</translation>
    </message>
    <message>
        <source>Greater Than or Equal</source>
        <translation>以上</translation>
    </message>
    <message>
        <source>Equal To</source>
        <translation>等しい</translation>
    </message>
    <message>
        <source>Less Than or Equal To</source>
        <translation>以下</translation>
    </message>
    <message>
        <source>Greater Than or Equal To</source>
        <translation>以上</translation>
    </message>
</context>
<context>
    <name>BRSmartAlbumsPane</name>
    <message>
        <source>Dates</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>New Smart Album...</source>
        <translation>新規スマートアルバム...</translation>
    </message>
    <message>
        <source>Edit Smart Album...</source>
        <translation>スマートアルバムを編集...</translation>
    </message>
</context>
<context>
    <name>BRTetheredShootingPane</name>
    <message>
        <source>Tethered Shooting</source>
        <translation>テザー撮影</translation>
    </message>
    <message>
        <source>Fire</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presses the Shutter Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the Camera Make</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the destination, naming, metadata and photo settings options.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looking for a camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown Error: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lost Connection to Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to the camera has been lost. Please check the cable and battery.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulb or Time is Not Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorry, remote control of bulb or time mode is not available on Nikon cameras. You can fire it from the camera however.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path Not Writeable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to write to &quot;%1&quot;. Please choose another.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRTopAlbumsViewStrategy</name>
    <message>
        <source>Albums</source>
        <translation>アルバム</translation>
    </message>
</context>
<context>
    <name>BRTopCatalogsViewStrategy</name>
    <message>
        <source>Cataloged Folders</source>
        <translation>カタログフォルダー</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>お気に入り</translation>
    </message>
</context>
<context>
    <name>BRTopDrivesViewStrategy</name>
    <message>
        <source>Drives</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdAddCatalogFolder</name>
    <message>
        <source>Add Cataloged Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdAddToAlbum</name>
    <message>
        <source>Add to Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolving Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Add Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One or more photos cannot be added because they are from %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adding Items to Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing Items from Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing Photos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdApplyPreset</name>
    <message>
        <source>Updating settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Preset &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets must be applied to layers in this photo type. Open the photo, select a layer, then add a preset.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdCreateAlbum</name>
    <message>
        <source>Create Album</source>
        <translation>アルバムを作成</translation>
    </message>
</context>
<context>
    <name>BRUndoCmdDeleteAlbum</name>
    <message>
        <source>Deleting this album is not undoable. Do you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Album</source>
        <translation>アルバムを削除</translation>
    </message>
</context>
<context>
    <name>BRUndoCmdDeleteFromAlbum</name>
    <message>
        <source>Delete from Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring Photos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdEditBulkMetaData</name>
    <message>
        <source>Edit Metadata</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdEditImportDlgMetaData</name>
    <message>
        <source>Edit Metadata</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdEditMetaData</name>
    <message>
        <source>Edit Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>キーワード</translation>
    </message>
    <message>
        <source>Creator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>レーティング</translation>
    </message>
    <message>
        <source>Color Label</source>
        <translation>カラーラベル</translation>
    </message>
    <message>
        <source>Like</source>
        <translation>いいね</translation>
    </message>
    <message>
        <source>Capture Date</source>
        <translation>撮影日時</translation>
    </message>
    <message>
        <source>Metadata Template</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the disk that holds the catalog is full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the catalog file cannot be written (it may be read-only)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the catalog is not open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the catalog is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The change could not be saved: %1. Nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The change could not be undone: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdGetMetaData</name>
    <message>
        <source>Loading Metadata</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdMoveAlbum</name>
    <message>
        <source>Move Album</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdPublishAlbum</name>
    <message>
        <source>Publish Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpublish Album</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdRemoveCatalogFolder</name>
    <message>
        <source>Remove Cataloged Folder</source>
        <translation>カタログフォルダーを削除</translation>
    </message>
</context>
<context>
    <name>BRUndoCmdRenameAlbum</name>
    <message>
        <source>The album could not be renamed to &quot;%1&quot; (error %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Album</source>
        <translation>アルバム名を変更</translation>
    </message>
</context>
<context>
    <name>BRUndoCmdSetFavorite</name>
    <message>
        <source>Favorite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorites Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 is already a favorite.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUtils</name>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>, </source>
        <comment>keywords separator</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cataloged Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: The location you are adding to Cataloged Folders could result in decreased performance. It is not recommended to add the boot drive or system locations. Do you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>パープル</translation>
    </message>
</context>
<context>
    <name>BRVarnelSyncBetaDlg</name>
    <message>
        <source>Enroll in VarnelSync Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varnel Sync brings the photos you care about, to the devices you use every day. You don’t have to store your original photos in the cloud, or on every computer, to view and edit them on all your devices. Varnel Sync gives you the benefits of the cloud for less and keeps you in control of where your files live.

You can join the public preview of Varnel Sync while we continue to develop it. You can try out these new features and give us feedback to build the best product for you.

To learn more and enroll in the public preview, press Enroll...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Enroll...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRVerifyAlbumCmd</name>
    <message>
        <source>Loading Album</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CXStylePreviewCtrlr</name>
    <message>
        <source>Undefined</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GWFlattenDialog</name>
    <message>
        <source>Scalora needs to flatten this document before applying the Gallery Wrap feature.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you choose to flatten this document, individual layers will be merged and lost. You may undo this operation.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GWPreviewWarning</name>
    <message>
        <source>Scalora will not preview gallery wrap wings when tiling is turned on.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GXController</name>
    <message>
        <source>Choose an output directory</source>
        <translation>出力フォルダーを選択</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>書き出し...</translation>
    </message>
    <message>
        <source>Warning! Crop Tool is active.
 Click Apply Crop to save and exit.
 Click Edit to resume editing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Crop</source>
        <translation>切り抜きを適用</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>レンダリング中</translation>
    </message>
    <message>
        <source>Quick Export</source>
        <translation>クイック書き出し</translation>
    </message>
    <message>
        <source>Quick Export failed with error %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Preset</source>
        <translation>プリセットを更新</translation>
    </message>
    <message>
        <source>Preset:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>プリセット名を変更</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; comes with the application and cannot be renamed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A preset needs a name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There already is a preset named &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Preset</source>
        <translation>プリセットを削除</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GXMenuProvider</name>
    <message>
        <source>https://www.varnel.com/photo-presets/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
</context>
<context>
    <name>GXMenuView</name>
    <message>
        <source>Export with Previous</source>
        <translation>前回の設定で書き出し</translation>
    </message>
    <message>
        <source>Profiles</source>
        <translation>プロファイル</translation>
    </message>
    <message>
        <source>Intent</source>
        <translation>マッチング方法</translation>
    </message>
    <message>
        <source>Photo Name goes here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Lernix...</source>
        <translation>Lernix...</translation>
    </message>
    <message>
        <source>Video Tutorials</source>
        <translation>ビデオチュートリアル</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>Provide Feedback...</source>
        <translation>フィードバックを送信...</translation>
    </message>
    <message>
        <source>Help Improve Varnel Products...</source>
        <translation>Varnel 製品の改善に協力...</translation>
    </message>
    <message>
        <source>Show Varnel Log</source>
        <translation>Varnel のログを表示</translation>
    </message>
    <message>
        <source>About %1</source>
        <comment>About &lt;Product Name&gt;</comment>
        <translation>%1 について</translation>
    </message>
    <message>
        <source>%1 Online Help...</source>
        <translation>%1 オンラインヘルプ...</translation>
    </message>
</context>
<context>
    <name>GXPaneAlgorithm</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Image Type</source>
        <translation>画像の種類</translation>
    </message>
    <message>
        <source>Select the photo type that matches your photo, you can fine-tune the settings below</source>
        <translation>写真に合った種類を選択してください。下の設定で微調整できます</translation>
    </message>
    <message>
        <source>Method</source>
        <translation>方式</translation>
    </message>
    <message>
        <source>Moirex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scalora Portrait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select which method or algorithm to use</source>
        <translation>使用する方式またはアルゴリズムを選択</translation>
    </message>
    <message>
        <source>Texture</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Adjust the size of the texture enhancement</source>
        <translation>テクスチャ強調のサイズを調整</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Adjust the amount of texture enhancement</source>
        <translation>テクスチャ強調の量を調整</translation>
    </message>
    <message>
        <source>Smoothness</source>
        <translation>滑らかさ</translation>
    </message>
    <message>
        <source>Adjust the hardness of fine edges</source>
        <translation>細い輪郭の硬さを調整</translation>
    </message>
    <message>
        <source>Preview Using Moirex at 100%</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GXPaneDocumentSize</name>
    <message>
        <source>72ppi Computer Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100ppi Billboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>240ppi Epson Large Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>250ppi Dye Sublimation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>300ppi General Photo Printing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>300ppi Canon/HP Printing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>360ppi Epson Small Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document Size</source>
        <translation>ドキュメントのサイズ</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Select a preset to crop and resize at the same time</source>
        <translation>プリセットを選択して切り抜きとサイズ変更を同時に行います</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Set the width of the photo</source>
        <translation>写真の幅を設定</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Set the height of the photo</source>
        <translation>写真の高さを設定</translation>
    </message>
    <message>
        <source>Select inches, cm, or pixels</source>
        <translation>インチ、cm、ピクセルから選択</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>Set the resolution of the photo, this is important for printing</source>
        <translation>写真の解像度を設定します。プリントで重要です</translation>
    </message>
    <message>
        <source>pixels/inch</source>
        <translation>pixel/inch</translation>
    </message>
    <message>
        <source>pixels/cm</source>
        <translation>pixel/cm</translation>
    </message>
    <message>
        <source>Select ppi or pcm</source>
        <translation>ppi または pcm を選択</translation>
    </message>
</context>
<context>
    <name>GXPaneGalleryWrap</name>
    <message>
        <source>Gallery Wrap</source>
        <translation>ギャラリーラップ</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Set how the gallery wrap wings should look</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thickness</source>
        <translation>厚さ</translation>
    </message>
    <message>
        <source>Set the thickness of the wings. This is all the way around the photo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>ピクセル</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select from inches, cm, percent or pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrap Overlay:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overlay Color</source>
        <translation>オーバーレイの色</translation>
    </message>
    <message>
        <source>If you want to use a solid color for the wings, set it here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Set the opacity of the color selected above. Use 100% for solid color, zero for no color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add To New Layer</source>
        <translation>新規レイヤーに追加</translation>
    </message>
    <message>
        <source>Puts the gallery wrap wings on their own layer above the photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GXPanePixelDimensions</name>
    <message>
        <source>Pixel Dimensions</source>
        <translation>ピクセル数</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>ファイルサイズ</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>This is the opened file size of the photo and the current magnification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the width of the crop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the height of the crop</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GXPaneTiling</name>
    <message>
        <source>Tiling</source>
        <translation>タイリング</translation>
    </message>
    <message>
        <source>Tile Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Set width or number of columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Set height or number of rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>columns</source>
        <translation>列</translation>
    </message>
    <message>
        <source>rows</source>
        <translation>行</translation>
    </message>
    <message>
        <source>Select units or columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select units or rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overlap</source>
        <translation>重なり</translation>
    </message>
    <message>
        <source>Set the amount the tiles overlap or repeat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select inches, cm or pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile Count</source>
        <translation>タイル数</translation>
    </message>
    <message>
        <source>This is the number of tiles or files that will be created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the file type for the saved tile files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location</source>
        <translation>保存場所</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>ファイルパス</translation>
    </message>
    <message>
        <source>File Path where the tile files are saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Select where the tile files are saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile Size</source>
        <translation>タイルのサイズ</translation>
    </message>
    <message>
        <source>%1 x %2 Pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inches</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 x %2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GXPersona</name>
    <message>
        <source>Resize</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>切り抜き</translation>
    </message>
    <message>
        <source>View</source>
        <translation>表示</translation>
    </message>
</context>
<context>
    <name>GXPlugin</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Cancel the photo</source>
        <translation>写真を破棄</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Save the photo</source>
        <translation>写真を保存</translation>
    </message>
    <message>
        <source>Choose an output directory</source>
        <translation>出力フォルダーを選択</translation>
    </message>
    <message>
        <source>Preset Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>レンダリング中</translation>
    </message>
    <message>
        <source>Resize</source>
        <translation>Resize</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n resize presets.</source>
        <translation>
            <numerusform>サイズ変更プリセットを %n 個読み込みました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %n resize presets. These files are not resize presets or could not be read: %1</source>
        <translation>
            <numerusform>%n 個のサイズ変更プリセットを読み込みました。次のファイルはサイズ変更プリセットではないか、読み取れませんでした: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GXTileImage</name>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GXView</name>
    <message>
        <source>Resize</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>Set the preview magnification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo History</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KMFAssetNames</name>
    <message>
        <source>Backgrounds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Borders</source>
        <translation>境界線</translation>
    </message>
    <message>
        <source>Textures</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>LUTs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Shapes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sun Flares</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watermarks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KMFCropPresets</name>
    <message>
        <source>pixels</source>
        <translation>ピクセル</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>percent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage Custom Sizes...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KMFPluginBase</name>
    <message>
        <source>Version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>%1 について</translation>
    </message>
</context>
<context>
    <name>MXCustomDataSource</name>
    <message>
        <source>Writing RGBA channels: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MXStrings</name>
    <message>
        <source>Calculating time remaining...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time remaining:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage Custom Sizes...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>ピクセル</translation>
    </message>
    <message>
        <source>percent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inches</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>picas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recently Used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorry, this version of Scalora does not support CMYK or indexed color photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This photo has several layers. Please flatten it before saving it in the fractal file format.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error. To help make Scalora a better product please report this error to the Varnel Software Technical Support Team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An invalid magnifcation was supplied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is in an unsupported format.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred when reading the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be opened for reading.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file format is too new.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An unmatched data type has been encountered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The specified directory already exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One or more intermediate directories do not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The specified directory could not be created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The specified directory could not be removed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred while saving preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred while loading preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred while initializing or cleaning up preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Preferences folder cannot be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database is already open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database is already closed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database is not open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error when reading from the database.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The buffer is too small.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key already exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key cannot be removed from the database.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key cannot be added to the database.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error has occurred while attempting to allocate memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fractal file compressor failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A thumbnail could not be created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The window&apos;s data could not be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid data has been passed to the Scalora plug-in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open the photo store scratch file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write to the photo store scratch file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo is in a mode not supported by Moirex.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to locate the Moirex Help File.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MX requires the photo to be smaller than 300,000 pixels on each side.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MX requires the photo to be smaller than 30,000 pixels on each side.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MX requires the photo to be at least four pixels on each side.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maximum scaling amount has been exceeded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Less than the minimum tiling size or greater than maximum rows/columns has been used. The minimum tile size is 2 inches or 5.08 centimeters. The maximum number of rows/columns is 12.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maximum tiling overlap amount has been exceeded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiling and Gallery Wrap functionality are mutual exclusive. Gallery Wrap cannot be enabled while using Tiling Functionality.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiling and Gallery Wrap functionality are mutual exclusive. Tiling cannot be enabled while using Gallery Wrap Functionality.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gallery Wrap thickness must be at least 64 pixels. This value will be used instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maximum thickness amount has been exceeded. The largest available size will be used instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error occurred &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCBlurBrushOptionsBar</name>
    <message>
        <source>Choose to remove or restore edge pixels (Shift X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the size of the tool ([])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of the bluring (alt [])</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCChiselBrushOptionsBar</name>
    <message>
        <source>Choose to remove or restore edge pixels (Shift X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the size of the tool ([])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of the chiseling (alt [])</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCController</name>
    <message>
        <source>Edit Brushes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Develop Sliders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>切り抜き</translation>
    </message>
    <message>
        <source>Transform</source>
        <translation>変形</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>マスク</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retouch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>View</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Reset %1 Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Local Adjustments</source>
        <translation>部分補正をリセット</translation>
    </message>
    <message>
        <source>Reset All Settings</source>
        <translation>すべての設定をリセット</translation>
    </message>
    <message>
        <source>Paste Settings</source>
        <translation>設定をペースト</translation>
    </message>
    <message>
        <source>Paste Settings from Previous Edit</source>
        <translation>前回の編集の設定をペースト</translation>
    </message>
    <message>
        <source>Sync Settings</source>
        <translation>設定を同期</translation>
    </message>
    <message>
        <source>The settings of the selected photos could not be changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Layer</source>
        <translation>レイヤーをリセット</translation>
    </message>
    <message>
        <source>Masking Sky...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sky was found in this photo: it is left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sky Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Develop</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>Retouching</source>
        <translation>レタッチ</translation>
    </message>
    <message>
        <source>Visara</source>
        <translation>Visara</translation>
    </message>
    <message>
        <source>Sky</source>
        <translation>Sky</translation>
    </message>
    <message>
        <source>Creating Layered Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When you create a layered photo, it is saved as new, non-destructive .VXPhoto. This contains the full raw data for each layer you add. It is re-editable in Varnel Lumora and may be exported to other formats.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Duplicate Layer</source>
        <translation>レイヤーを複製</translation>
    </message>
    <message>
        <source>Color Fill</source>
        <translation>塗りつぶし</translation>
    </message>
    <message>
        <source>Add Color Fill Layer</source>
        <translation>べた塗りレイヤーを追加</translation>
    </message>
    <message>
        <source>Add Layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merge Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merge Visible</source>
        <translation>表示レイヤーを結合</translation>
    </message>
    <message>
        <source>New Stamped Layer</source>
        <translation>新規スタンプレイヤー</translation>
    </message>
    <message>
        <source>it is no longer there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inserting layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Add as Layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These files cannot become layers:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please add a layer before you close the file.  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VXPhoto (*.vxphoto)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>保存中</translation>
    </message>
    <message>
        <source>Show Mask</source>
        <translation>マスクを表示</translation>
    </message>
    <message>
        <source>Brush Size Larger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Size Smaller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Feather Softer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Feather Harder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 10%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 20%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 30%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 40%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 50%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 60%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 70%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 80%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 90%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity 100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity Higher</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Opacity Lower</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Angle Larger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Angle Smaller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Mode Paint In / Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Whites</source>
        <translation>白レベル</translation>
    </message>
    <message>
        <source>Blacks</source>
        <translation>黒レベル</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>色温度</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>色かぶり補正</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>The photo is still opening</source>
        <translation>写真はまだ開いています</translation>
    </message>
    <message>
        <source>The photo has no settings yet: edit it first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no Develop settings to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no effects to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no sky settings to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no portrait settings to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no local adjustments to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No settings have been copied yet: choose Copy Settings first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the other photos to sync in the filmstrip first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the preset to update in the Presets tab first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No photo has been edited before this one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish the tool in use first (Done or Cancel)</source>
        <translation>先に使用中のツールを終了してください (完了またはキャンセル)</translation>
    </message>
    <message>
        <source>Finish the crop or the healing first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete takes the filmstrip&apos;s photos: show the filmstrip first (View &gt; Filmstrip)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the photos to delete in the filmstrip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos of the cloud sync are deleted in browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no retouching strokes to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo is not cropped, straightened or turned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has no text to reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Crop</source>
        <translation>切り抜きをリセット</translation>
    </message>
    <message>
        <source>Open a photo first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program that handed over this photo takes one layer back: none can be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A photo keeps at least one layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected layer is no color fill layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected layer is shown at full opacity in Normal mode already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected layer is the bottom layer: there is none below to merge it into</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected layer or the one below it is hidden: show both to merge them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fewer than two layers are shown: show at least two to merge them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected layer is hidden: show it first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No layer below the selected one is shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fewer than two layers are shown: show at least two to align them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The shown layers differ in size: only layers of one size can be aligned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a layer first</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>You are trying to insert %n files as layers are you sure?</source>
        <translation>
            <numerusform>%n 個のファイルをレイヤーとして挿入しようとしています。よろしいですか?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PCDocLoader</name>
    <message>
        <source>Loading Images</source>
        <translation>画像を読み込み中</translation>
    </message>
    <message>
        <source>Unsupported Color Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your photo is in an unsupported color mode.  %1 supports 8 and 16-bit RGB photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error (%1) occurred opening the requested photo: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The requested photo: %1 contains unsupported elements. These could include:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmartObjects
Text Layers
Adjustment Layers and Styles
Alpha Channels
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported Blending Modes
Unsupported Masks
Layer Groups

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to open a merged composite of the photo?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCDocMgr</name>
    <message>
        <source>Use Backup?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A backup editing session of this photo was found.  Do you want to use the backup?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCMaskingBrushOptionsBar</name>
    <message>
        <source>Reset the mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert the mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Circle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCMenuView</name>
    <message>
        <source>Not part of this build</source>
        <translation>このビルドには含まれていません</translation>
    </message>
    <message>
        <source>The photo is still opening</source>
        <translation>写真はまだ開いています</translation>
    </message>
    <message>
        <source>Finish the tool in use first (Done or Cancel)</source>
        <translation>先に使用中のツールを終了してください (完了またはキャンセル)</translation>
    </message>
    <message>
        <source>Export with Previous</source>
        <translation>前回の設定で書き出し</translation>
    </message>
    <message>
        <source>Save Proxy Jpeg2000...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Proxy From File Jpeg2000...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save VXPhoto...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>フィルター</translation>
    </message>
    <message>
        <source>No Filters Found</source>
        <translation>フィルターが見つかりません</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>マスク</translation>
    </message>
    <message>
        <source>Profiles</source>
        <translation>プロファイル</translation>
    </message>
    <message>
        <source>Intent</source>
        <translation>マッチング方法</translation>
    </message>
    <message>
        <source>Photo Name goes here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lernix...</source>
        <translation>Lernix...</translation>
    </message>
    <message>
        <source>Video Tutorials</source>
        <translation>ビデオチュートリアル</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>Provide Feedback...</source>
        <translation>フィードバックを送信...</translation>
    </message>
    <message>
        <source>Help Improve Varnel Products...</source>
        <translation>Varnel 製品の改善に協力...</translation>
    </message>
    <message>
        <source>Show Varnel Log</source>
        <translation>Varnel のログを表示</translation>
    </message>
    <message>
        <source>About %1</source>
        <comment>About &lt;Product Name&gt;</comment>
        <translation>%1 について</translation>
    </message>
    <message>
        <source>Nothing has been exported yet: choose Export... first</source>
        <translation>まだ何も書き出されていません。先に「書き出し...」を選択してください</translation>
    </message>
    <message>
        <source>Export is not offered here</source>
        <translation>ここでは書き出しできません</translation>
    </message>
    <message>
        <source>Settings are copied with Settings &gt; Copy Settings, masks with Mask &gt; Copy Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to undo</source>
        <translation>取り消す操作はありません</translation>
    </message>
    <message>
        <source>Nothing to redo</source>
        <translation>やり直す操作はありません</translation>
    </message>
    <message>
        <source>No photo has been deleted to bring back</source>
        <translation>元に戻せる削除済みの写真はありません</translation>
    </message>
    <message>
        <source>No deletion has been undone</source>
        <translation>取り消された削除はありません</translation>
    </message>
    <message>
        <source>The photo has no change to revert</source>
        <translation>写真に元に戻す変更はありません</translation>
    </message>
    <message>
        <source>Only a photo of the catalog turns here; the program that sent this one turns it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a filter that takes a mask first (its mask button in its pane)</source>
        <translation>先にマスクを使えるフィルターを選択してください (パネルのマスクボタン)</translation>
    </message>
    <message>
        <source>The chosen filter has no mask yet: paint or make one first</source>
        <translation>選択したフィルターにはまだマスクがありません。先にマスクを描くか作成してください</translation>
    </message>
    <message>
        <source>No mask has been copied yet: choose Copy Mask first</source>
        <translation>まだマスクがコピーされていません。先に「マスクをコピー」を選択してください</translation>
    </message>
    <message>
        <source>The chosen filter has no mask to show</source>
        <translation>選択したフィルターには表示するマスクがありません</translation>
    </message>
    <message>
        <source>The view is busy with the tool in use</source>
        <translation>ビューは使用中のツールで使われています</translation>
    </message>
    <message>
        <source>The photo fits the window already</source>
        <translation>写真はすでにウィンドウに収まっています</translation>
    </message>
    <message>
        <source>Open the Presets or Looks tab first; its quick view comes when its previews are in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A photo sent by another program shows in one window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the second window first (Window &gt; Dual Mode &gt; Show)</source>
        <translation>先に 2 つ目のウィンドウを表示してください (ウィンドウ &gt; デュアルモード &gt; 表示)</translation>
    </message>
    <message>
        <source>%1 Online Help...</source>
        <translation>%1 オンラインヘルプ...</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
</context>
<context>
    <name>PCModel</name>
    <message>
        <source>Pixel Dimensions</source>
        <translation>ピクセル数</translation>
    </message>
    <message>
        <source>Algorithm</source>
        <translation>アルゴリズム</translation>
    </message>
    <message>
        <source>Document Size</source>
        <translation>ドキュメントのサイズ</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>切り抜き</translation>
    </message>
    <message>
        <source>Sharpening</source>
        <translation>シャープ</translation>
    </message>
    <message>
        <source>Film Grain</source>
        <translation>フィルム粒子</translation>
    </message>
    <message>
        <source>Tiling</source>
        <translation>タイリング</translation>
    </message>
    <message>
        <source>Gallery Wrap</source>
        <translation>ギャラリーラップ</translation>
    </message>
    <message>
        <source>Layer</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Healing Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blemish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone &amp; Color</source>
        <translation>トーンとカラー</translation>
    </message>
    <message>
        <source>Transform</source>
        <translation>変形</translation>
    </message>
    <message>
        <source>Lens Correction</source>
        <translation>レンズ補正</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>HDR Look</source>
        <translation>HDR 風</translation>
    </message>
    <message>
        <source>Tone Enhancer</source>
        <translation>トーン強調</translation>
    </message>
    <message>
        <source>Curves</source>
        <translation>トーンカーブ</translation>
    </message>
    <message>
        <source>Sky</source>
        <translation>Sky</translation>
    </message>
    <message>
        <source>Face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Black &amp; White</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel Mixer</source>
        <translation>チャンネルミキサー</translation>
    </message>
    <message>
        <source>Color Balance</source>
        <translation>カラーバランス</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Glow</source>
        <translation>グロー</translation>
    </message>
    <message>
        <source>Dynamic Contrast</source>
        <translation>ダイナミックコントラスト</translation>
    </message>
    <message>
        <source>Antique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bleach Bypass</source>
        <translation>銀残し</translation>
    </message>
    <message>
        <source>Grunge</source>
        <translation>グランジ</translation>
    </message>
    <message>
        <source>Cross Process</source>
        <translation>クロスプロセス</translation>
    </message>
    <message>
        <source>LUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Borders</source>
        <translation>境界線</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation>色調整</translation>
    </message>
    <message>
        <source>Color Enhancer</source>
        <translation>カラー強調</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>空</translation>
    </message>
    <message>
        <source>Vignette</source>
        <translation>周辺光量</translation>
    </message>
    <message>
        <source>Split Tone</source>
        <translation>スプリットトーン</translation>
    </message>
    <message>
        <source>Photo Filter</source>
        <translation>写真フィルター</translation>
    </message>
    <message>
        <source>Vintage</source>
        <translation>ヴィンテージ</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>ノイズ軽減</translation>
    </message>
    <message>
        <source>Lens Blur</source>
        <translation>レンズぼかし</translation>
    </message>
    <message>
        <source>Replace Color</source>
        <translation>色の置き換え</translation>
    </message>
    <message>
        <source>Lens Flare</source>
        <translation>逆光</translation>
    </message>
    <message>
        <source>Sunshine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Textures</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Weather</source>
        <translation>天候</translation>
    </message>
    <message>
        <source>Sun Flare</source>
        <translation>太陽光のフレア</translation>
    </message>
    <message>
        <source>Skin Retouching</source>
        <translation>肌のレタッチ</translation>
    </message>
    <message>
        <source>Local Adjustment</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCOptionsBarLineMask</name>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Change the brush mode (Shift X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Set the brush opacity or strength (alt [ ])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feather</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>Set the brush feather or hardness (shift [ ])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>PCOptionsBarRetouchHeal</name>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Set the brush size ([ ])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure Adjusts Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feather</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>Set the feather or hardness (shift [ ])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Set the opacity or strength (alt [ ])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the healing stroke mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overlay</source>
        <translation>オーバーレイ</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>PCPanAndZoomOptionsBar</name>
    <message>
        <source>Fit</source>
        <translation>全体表示</translation>
    </message>
    <message>
        <source>100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actual Pixels</source>
        <translation>100% 表示</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>その他</translation>
    </message>
</context>
<context>
    <name>PCPersona</name>
    <message>
        <source>Effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>Develop</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Local Adjustments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch to %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sky</source>
        <translation>Sky</translation>
    </message>
    <message>
        <source>Visara</source>
        <translation>Visara</translation>
    </message>
</context>
<context>
    <name>PCPhotoshopPlugin</name>
    <message>
        <source>Preparing emulator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plugin Terminated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin unexpectedly terminated</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCPhotoshopPluginDlg</name>
    <message>
        <source>Running Photoshop Plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running Plugin out of process</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCPixelCreator</name>
    <message>
        <source>Rendering</source>
        <translation>レンダリング中</translation>
    </message>
</context>
<context>
    <name>PCPlugin</name>
    <message>
        <source>Develop</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Local Adjustments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Visara</source>
        <translation>Visara</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>Sky Replacement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sky</source>
        <translation>Sky</translation>
    </message>
    <message>
        <source>Switch to %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Newer Edits Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This photo has been edited with another version of an Varnel application and has settings that are not compatible with this version. You will see the results of your last edit with a compatible version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the disk that holds &quot;%1&quot; is full. Free some space and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder &quot;%1&quot; is read-only. Make it writable, or copy the photo to a folder you can write to and edit it there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The edit of %1 could not be saved (error %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The edit of %1 could not be saved: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Not Saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> A backup was kept and is offered the next time the photo is opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>レンダリング中</translation>
    </message>
    <message>
        <source>Preparing Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not offered in the edit module</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCStackCmdResetDetails</name>
    <message>
        <source>Reset %1</source>
        <translation>%1 をリセット</translation>
    </message>
</context>
<context>
    <name>PCToolController</name>
    <message>
        <source>You have clicked on a color with low saturation in the original photo. Try clicking on a more vivid area.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing to mask. Choose a filter&apos;s mask first with the mask button in its pane&apos;s header.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCUndoCmdAlignLayers</name>
    <message>
        <source>Align Layers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCUndoCmdDenoiseAI</name>
    <message>
        <source>Adjust %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCUndoCmdMergeLayers</name>
    <message>
        <source>Merge Layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stamp Layers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCUndoCmdResetPhotoSettings</name>
    <message>
        <source>Reset %1</source>
        <translation>%1 をリセット</translation>
    </message>
</context>
<context>
    <name>PCUndoCmdRotate</name>
    <message>
        <source>Rotate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo could not be rotated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotating Photos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCView</name>
    <message>
        <source>Details</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Local Adjustment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Develop</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>Sky</source>
        <translation>Sky</translation>
    </message>
    <message>
        <source>Visara</source>
        <translation>Visara</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Swapping Sky...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace Sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>ポートレート</translation>
    </message>
    <message>
        <source>Tone &amp; Color</source>
        <translation>トーンとカラー</translation>
    </message>
    <message>
        <source>Lens Correction</source>
        <translation>レンズ補正</translation>
    </message>
    <message>
        <source>Transform</source>
        <translation>変形</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Clearing the Browse Cache...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission Denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to write to the folder &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was 1 error. Press the Show Log button to see it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There were no errors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give permission to create a copy in the current directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have write permissions for the chosen photos.  Please choose an alternate place to save the photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an alternate place to save the photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing the photo...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to edit the keyword &quot;%1&quot; on all photos? This cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You must be connected to the internet to download files from %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving photos from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Date Pane Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Date Pane uses your Cataloged Folders. You haven&apos;t added any Cataloged Folders yet. Add a Cataloged Folder and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selecting the best photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1% done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Photo Order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gathering Noise Batch Work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gathering Portrait Batch Work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reducing Noise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating Portrait Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reducing noise of &apos;%1&apos;
Photo %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating Portrait photo for &apos;%1&apos;
Photo %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noise Batch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos to Reduce the Noise Of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the Photos In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portrait Batch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noise Batch Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portrait Batch Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the folder of the photos and the folder to save them in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The noise batch stopped (status %1).
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The portrait batch stopped (status %1).
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to SmugMug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmugMug is no longer reachable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video %1 is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo is not currently available from %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error uploading photo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Master Opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are not enough valid photos to create a Time-Lapse.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time-Lapse does not accept photos from %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are not enough photos to create the Time-Lapse.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One or more photos are from %1. This not supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was not enough memory to make the Time-Lapse. Choose a smaller movie size or close other programs, and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One of the photos could not be read: it may have been moved, or it is damaged. Check the photos and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The movie could not be written beside the first photo: the folder is read-only or the disk is full. Free some space or move the photos, and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Time-Lapse could not be made with these settings and photos. Choose another movie size or codec, and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something unexpected stopped the Time-Lapse (code %1); the log tells more. Try again, perhaps with fewer photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analyzing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing Frames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating Movie...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing Frame %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing Frame %1/%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timelapse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time-Lapse Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time-Lapse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus Stack Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to locate your %1 folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no Pictures folder (%1): showing your home folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse Pictures</source>
        <translation>ピクチャを参照</translation>
    </message>
    <message>
        <source>There is no pictures folder (%1) and no home folder (%2) to show.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse Desktop</source>
        <translation>デスクトップを参照</translation>
    </message>
    <message>
        <source>There is no desktop folder (%1) to show.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW+JPG pairs are grouped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW+JPG pairs are shown apart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Advance on: a rating or label moves to the next photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Advance off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Operation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Keyword</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Keywords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>取り消し</translation>
    </message>
    <message>
        <source>Pasting settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Settings</source>
        <translation>設定を適用</translation>
    </message>
    <message>
        <source>Deleting %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error (%1) occurred loading the plugin:

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin: %1 could not be loaded because the call CreateInstance could not be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin: %1 could not be loaded because the call GetAPIVersion could not be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin: %1 could not be loaded because the api version is %2.  The host api version is %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin: %2 could not be loaded because no plugin id was supplied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>優先度</translation>
    </message>
    <message>
        <source>Use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Edited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Dimensions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>ファイルサイズ</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>レーティング</translation>
    </message>
    <message>
        <source>Likes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modification Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location</source>
        <translation>場所</translation>
    </message>
    <message>
        <source>Prefer RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer VXPhoto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer JPG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer PSD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Edited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Unedited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Latest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Largest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer More Stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Liked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Liked and Unmarked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Oldest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Published</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Labeled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Purple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer Location Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefer TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program to show %1 was found on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no log file yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it in a file manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These photos could not be saved in &quot;%1&quot;:
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>Imported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A name can have at most %1 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A name cannot hold control characters (such as Tab or Escape).</source>
        <translation>名前に制御文字 (Tab や Escape など) は使用できません。</translation>
    </message>
    <message numerus="yes">
        <source>Refreshing the preview of %n photos</source>
        <translation>
            <numerusform>%n 枚の写真のプレビューを更新中</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The preset package &quot;%1&quot; has installed %n new files.</source>
        <translation>
            <numerusform>プリセットパッケージ「%1」により %n 個の新しいファイルがインストールされました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files were not installed because no product here uses them.</source>
        <translation>
            <numerusform>ここにはこれらを使う製品がないため、%n 個のファイルはインストールされませんでした。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n legacy effects presets were converted into edit presets.</source>
        <translation>
            <numerusform>%n 個の旧エフェクトプリセットを編集プリセットに変換しました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>There were %n errors. Press the Show Log button to see the errors.</source>
        <translation>
            <numerusform>%n 件のエラーがありました。[ログを表示] ボタンを押すとエラーを確認できます。</numerusform>
        </translation>
    </message>
    <message>
        <source>Download Originals is available for photos in %1 that are not located on this computer.</source>
        <translation>[オリジナルをダウンロード] は、このコンピューターにない %1 の写真で使用できます。</translation>
    </message>
    <message numerus="yes">
        <source>Originals for these %n photos are not available. They may still be uploading or you may need to select Upload Originals when publishing to %1.</source>
        <translation>
            <numerusform>これら %n 枚の写真のオリジナルは利用できません。アップロード中であるか、%1 への公開時に [オリジナルをアップロード] を選択する必要があります。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A Time-Lapse needs at least two photos of the shape and orientation of &quot;%1&quot;; of the %n photos, %2 turned otherwise and %3 of another shape (width to height) were left out. Choose photos of one shape and try again.</source>
        <translation>
            <numerusform>タイムラプスには「%1」と同じ形と向きの写真が 2 枚以上必要です。%n 枚の写真のうち、向きの異なる %2 枚と形 (縦横比) の異なる %3 枚を除外しました。同じ形の写真を選んでもう一度お試しください。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>QThread</name>
    <message>
        <source>Database Upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finding Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applying Camera Presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating Per Camera Presets</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXApplication</name>
    <message>
        <source>Performing inventory of disk cache</source>
        <translation>ディスクキャッシュを確認中</translation>
    </message>
    <message>
        <source>Removing Files</source>
        <translation>ファイルを削除中</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Varnel Extras</source>
        <translation>Varnel エクストラ</translation>
    </message>
    <message>
        <source>My Extras</source>
        <translation>マイエクストラ</translation>
    </message>
    <message>
        <source>My Favorites</source>
        <translation>マイお気に入り</translation>
    </message>
    <message>
        <source>Varnel Favorite Looks</source>
        <translation>Varnel お気に入りルック</translation>
    </message>
    <message>
        <source>Building the Image</source>
        <translation>画像を作成中</translation>
    </message>
    <message>
        <source>Merging Images</source>
        <translation>画像を結合中</translation>
    </message>
    <message>
        <source>Aligning Images</source>
        <translation>画像を位置合わせ中</translation>
    </message>
    <message>
        <source>Loading Images</source>
        <translation>画像を読み込み中</translation>
    </message>
    <message>
        <source>Composing Panorama</source>
        <translation>パノラマを合成中</translation>
    </message>
    <message>
        <source>Finding Faces...</source>
        <translation>顔を検出中...</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>レンダリング中</translation>
    </message>
    <message>
        <source>Composite</source>
        <translation>合成</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Photoshop Large Document</source>
        <translation>Photoshop ビッグドキュメント</translation>
    </message>
    <message>
        <source>Color Profile</source>
        <translation>カラープロファイル</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>開始中</translation>
    </message>
    <message>
        <source>Opening file</source>
        <translation>ファイルを開いています</translation>
    </message>
    <message>
        <source>Reading metadata</source>
        <translation>メタデータを読み込み中</translation>
    </message>
    <message>
        <source>Adjusting size</source>
        <translation>サイズを調整中</translation>
    </message>
    <message>
        <source>Reading RAW data</source>
        <translation>RAW データを読み込み中</translation>
    </message>
    <message>
        <source>Clearing zero values</source>
        <translation>ゼロ値を消去中</translation>
    </message>
    <message>
        <source>Removing dead pixels</source>
        <translation>デッドピクセルを除去中</translation>
    </message>
    <message>
        <source>Subtracting dark frame data</source>
        <translation>ダークフレームを減算中</translation>
    </message>
    <message>
        <source>Interpolating Foveon sensor data</source>
        <translation>Foveon センサーデータを補間中</translation>
    </message>
    <message>
        <source>Scaling colors</source>
        <translation>色をスケーリング中</translation>
    </message>
    <message>
        <source>Pre-interpolating</source>
        <translation>事前補間中</translation>
    </message>
    <message>
        <source>Interpolating</source>
        <translation>補間中</translation>
    </message>
    <message>
        <source>Mixing green channels</source>
        <translation>グリーンチャンネルを混合中</translation>
    </message>
    <message>
        <source>Median filter</source>
        <translation>メディアンフィルター</translation>
    </message>
    <message>
        <source>Highlight recovery</source>
        <translation>ハイライトの復元</translation>
    </message>
    <message>
        <source>Rotating Fuji diagonal data</source>
        <translation>Fuji の斜め配列データを回転中</translation>
    </message>
    <message>
        <source>Flipping photo</source>
        <translation>写真を反転中</translation>
    </message>
    <message>
        <source>ICC conversion</source>
        <translation>ICC 変換</translation>
    </message>
    <message>
        <source>Converting to RGB</source>
        <translation>RGB に変換中</translation>
    </message>
    <message>
        <source>Stretching photo</source>
        <translation>写真を引き伸ばし中</translation>
    </message>
    <message>
        <source>Loading thumbnail</source>
        <translation>サムネールを読み込み中</translation>
    </message>
    <message>
        <source>Parsing DNG</source>
        <translation>DNG を解析中</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>オート</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>マニュアル</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>平均</translation>
    </message>
    <message>
        <source>Center - weighted average</source>
        <translation>中央重点平均</translation>
    </message>
    <message>
        <source>Spot</source>
        <translation>スポット</translation>
    </message>
    <message>
        <source>Multi Spot</source>
        <translation>マルチスポット</translation>
    </message>
    <message>
        <source>Multi Segment</source>
        <translation>分割測光</translation>
    </message>
    <message>
        <source>Partial</source>
        <translation>部分測光</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Not Defined</source>
        <translation>未定義</translation>
    </message>
    <message>
        <source>Aperture Priority AE</source>
        <translation>絞り優先 AE</translation>
    </message>
    <message>
        <source>Creative (Slow Speed)</source>
        <translation>クリエイティブ (低速)</translation>
    </message>
    <message>
        <source>Action (High Speed)</source>
        <translation>アクション (高速)</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>ポートレート</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>風景</translation>
    </message>
    <message>
        <source>Bulb</source>
        <translation>バルブ</translation>
    </message>
    <message>
        <source>No Flash</source>
        <translation>フラッシュなし</translation>
    </message>
    <message>
        <source>Fired</source>
        <translation>発光</translation>
    </message>
    <message>
        <source>Fired, Return not detected</source>
        <translation>発光、反射光未検出</translation>
    </message>
    <message>
        <source>Shutter Priority AE</source>
        <translation>シャッター優先 AE</translation>
    </message>
    <message>
        <source>On, Did not fire</source>
        <translation>オン、非発光</translation>
    </message>
    <message>
        <source>On, Fired</source>
        <translation>オン、発光</translation>
    </message>
    <message>
        <source>On, Return not detected</source>
        <translation>オン、反射光未検出</translation>
    </message>
    <message>
        <source>On, Return detected</source>
        <translation>オン、反射光検出</translation>
    </message>
    <message>
        <source>Off, Did not fire</source>
        <translation>オフ、非発光</translation>
    </message>
    <message>
        <source>Off, Did not fire, Return not detected</source>
        <translation>オフ、非発光、反射光未検出</translation>
    </message>
    <message>
        <source>Auto, Did not fire</source>
        <translation>オート、非発光</translation>
    </message>
    <message>
        <source>Auto, Fired</source>
        <translation>オート、発光</translation>
    </message>
    <message>
        <source>Auto, Fired, Return not detected</source>
        <translation>オート、発光、反射光未検出</translation>
    </message>
    <message>
        <source>Auto, Fired, Return detected</source>
        <translation>オート、発光、反射光検出</translation>
    </message>
    <message>
        <source>No flash function</source>
        <translation>フラッシュ機能なし</translation>
    </message>
    <message>
        <source>Off, No flash function</source>
        <translation>オフ、フラッシュ機能なし</translation>
    </message>
    <message>
        <source>Fired, Red - eye reduction</source>
        <translation>発光、赤目軽減</translation>
    </message>
    <message>
        <source>Fired, Red - eye reduction, Return not detected</source>
        <translation>発光、赤目軽減、反射光未検出</translation>
    </message>
    <message>
        <source>Fired, Red - eye reduction, Return detected</source>
        <translation>発光、赤目軽減、反射光検出</translation>
    </message>
    <message>
        <source>On, Red - eye reduction</source>
        <translation>オン、赤目軽減</translation>
    </message>
    <message>
        <source>On, Red - eye reduction, Return not detected</source>
        <translation>オン、赤目軽減、反射光未検出</translation>
    </message>
    <message>
        <source>Off, Red - eye reduction</source>
        <translation>オフ、赤目軽減</translation>
    </message>
    <message>
        <source>Auto, Did not fire, Red - eye reduction</source>
        <translation>オート、非発光、赤目軽減</translation>
    </message>
    <message>
        <source>Auto, Fired, Red - eye reduction</source>
        <translation>オート、発光、赤目軽減</translation>
    </message>
    <message>
        <source>Auto, Fired, Red - eye reduction, Return not detected</source>
        <translation>オート、発光、赤目軽減、反射光未検出</translation>
    </message>
    <message>
        <source>Auto, Fired, Red - eye reduction, Return detected</source>
        <translation>オート、発光、赤目軽減、反射光検出</translation>
    </message>
    <message>
        <source>Stretching image</source>
        <translation>画像を引き伸ばし中</translation>
    </message>
    <message>
        <source>Loading Objects</source>
        <translation>オブジェクトを読み込み中</translation>
    </message>
    <message>
        <source>Creating Cached Preview</source>
        <translation>キャッシュプレビューを作成中</translation>
    </message>
    <message>
        <source>Fired, External</source>
        <translation>発光、外部</translation>
    </message>
    <message>
        <source>Preparing the Database upgrade to 10.5</source>
        <translation>データベースの 10.5 へのアップグレードを準備中</translation>
    </message>
    <message>
        <source>Updating Keywords</source>
        <translation>キーワードを更新中</translation>
    </message>
    <message>
        <source>Estimating Transform</source>
        <translation>変形を推定中</translation>
    </message>
    <message>
        <source>Parsing RAW File</source>
        <translation>RAW ファイルを解析中</translation>
    </message>
    <message>
        <source>Hot Pixels</source>
        <translation>ホットピクセル</translation>
    </message>
    <message>
        <source>Unsubscribing Photos</source>
        <translation>写真の登録を解除中</translation>
    </message>
    <message>
        <source>Resetting the Controller</source>
        <translation>コントローラーをリセット中</translation>
    </message>
    <message>
        <source>Resizing</source>
        <translation>サイズを変更中</translation>
    </message>
    <message>
        <source>Building the Map</source>
        <translation>マップを作成中</translation>
    </message>
    <message>
        <source>Fired, Commander Mode</source>
        <translation>発光、コマンダーモード</translation>
    </message>
    <message>
        <source>Loading Image</source>
        <translation>画像を読み込み中</translation>
    </message>
    <message>
        <source>Fired, Manual</source>
        <translation>発光、マニュアル</translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation>パノラマ</translation>
    </message>
    <message>
        <source>Loading Photos</source>
        <translation>写真を読み込み中</translation>
    </message>
    <message>
        <source>Resetting Storage</source>
        <translation>ストレージをリセット中</translation>
    </message>
    <message>
        <source>Creating Mask</source>
        <translation>マスクを作成中</translation>
    </message>
    <message>
        <source>Resetting the Cache</source>
        <translation>キャッシュをリセット中</translation>
    </message>
    <message>
        <source>Creating Preview</source>
        <translation>プレビューを作成中</translation>
    </message>
    <message>
        <source>Resetting the Database</source>
        <translation>データベースをリセット中</translation>
    </message>
    <message>
        <source>Loading Settings</source>
        <translation>設定を読み込み中</translation>
    </message>
    <message>
        <source>Flipping image</source>
        <translation>画像を反転中</translation>
    </message>
    <message>
        <source>Updating Settings</source>
        <translation>設定を更新中</translation>
    </message>
    <message>
        <source>Fired, TTL Mode</source>
        <translation>発光、TTL モード</translation>
    </message>
    <message>
        <source>Resetting Photos</source>
        <translation>写真をリセット中</translation>
    </message>
    <message>
        <source>Decoding RAW File</source>
        <translation>RAW ファイルをデコード中</translation>
    </message>
    <message>
        <source>Importing Items</source>
        <translation>項目を読み込み中</translation>
    </message>
    <message>
        <source>Building Proxy</source>
        <translation>プロキシを作成中</translation>
    </message>
    <message>
        <source>Did Not Fire</source>
        <translation>非発光</translation>
    </message>
    <message>
        <source>Not Ready</source>
        <translation>準備未完了</translation>
    </message>
    <message>
        <source>Preparing Images</source>
        <translation>画像を準備中</translation>
    </message>
    <message>
        <source>Upgrading Keywords</source>
        <translation>キーワードをアップグレード中</translation>
    </message>
    <message>
        <source>Saving Indexes</source>
        <translation>インデックスを保存中</translation>
    </message>
    <message>
        <source>Apply Settings</source>
        <translation>設定を適用</translation>
    </message>
    <message>
        <source>Upgrading the Database to 10.5</source>
        <translation>データベースを 10.5 にアップグレード中</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>取り消し</translation>
    </message>
    <message>
        <source>Writing alpha channel</source>
        <translation>アルファチャンネルを書き込み中</translation>
    </message>
    <message>
        <source>Resetting the Cloud</source>
        <translation>クラウドをリセット中</translation>
    </message>
    <message>
        <source>Updating Membership</source>
        <translation>メンバーシップを更新中</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>保存中</translation>
    </message>
</context>
<context>
    <name>SXAssetMgr</name>
    <message>
        <source>Extras Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Extras Manager is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My Extras</source>
        <translation>マイエクストラ</translation>
    </message>
    <message>
        <source>Varnel Extras</source>
        <translation>Varnel エクストラ</translation>
    </message>
</context>
<context>
    <name>SXAssetMgrDlg</name>
    <message>
        <source>Backgrounds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Backgrounds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Background Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Borders</source>
        <translation>境界線</translation>
    </message>
    <message>
        <source>Import Borders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Border Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Borders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Textures</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Import Textures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Texture Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Textures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUTs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import LUTs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete LUTs Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete LUTs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush Shapes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Brush Shapes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Brush Shapes Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Brush Shapes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sun Flares</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Sun Flares</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Sun Flare Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Sun Flares</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Skies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Sky Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Skies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watermarks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Watermarks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Watermark Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Watermarks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extras Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Resize</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>Add Preset Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Preset Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation>書き出し</translation>
    </message>
    <message>
        <source>Export Presets</source>
        <translation>書き出しプリセット</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>New Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not rename %1. The %1 name &apos;%2&apos; already exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not rename category. The category name &apos;%1&apos; is reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not rename %1. The %1 name &apos;%2&apos; is not valid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Export Preset Category Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path already exists.  Please choose another path.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected items may be currently in use by other presets, are you sure you want to delete them?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected items?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These extras lie in the kind&apos;s own folder: delete them one by one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The category could not be deleted completely. See the log for details.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some of the selected items could not be deleted. See the log for details.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUTs (*.cube *.3dl)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brushes (*.tif *.tiff *.abr)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(and %1 more)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There were %1 errors:
%2

Press the Show Log button to see the errors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There were no errors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected category and its presets?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Presets</source>
        <translation>プリセットを削除</translation>
    </message>
    <message>
        <source>Delete Items</source>
        <translation>項目を削除</translation>
    </message>
    <message numerus="yes">
        <source>The import job has processed %n items.</source>
        <translation>
            <numerusform>読み込みで %n 個の項目を処理しました。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXBackgroundMgrProgressWidget</name>
    <message>
        <source>%1 of %2 Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 – Stopping…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 – %2%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (%1 jobs)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBackupDlg</name>
    <message>
        <source>Backup Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back up your catalog, photo settings, sync settings, extras and favorites to a file. Photos are not part of the backup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Remind me:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Once a Day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Once a Week</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Once a Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; could not be made. Choose another folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a Backup Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBadFileTracker</name>
    <message>
        <source>Damaged Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo %1 is damaged and caused %2 to crash. This file will be ignored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Explorer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBatchFolderProcessor</name>
    <message>
        <source>(%2 of %3) %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>保存中</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing - %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>copy</source>
        <translation>コピー</translation>
    </message>
</context>
<context>
    <name>SXBatchNameEditor</name>
    <message>
        <source>Current Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBatchNameEditor2</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBatchRenameDialog</name>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Rename Files</source>
        <translation>ファイル名を変更</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The renamed files would contain duplicate filenames.

Please choose diffent renaming rules.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The destination file name exceeds the maximum size allowed by %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The item %1 cannot be renamed.

Please verify you have permission to rename item.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An item with the name %1 already exists.

Please choose diffent renaming rules.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBrowseChooser</name>
    <message>
        <source>Extras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Add as Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varnel Extras</source>
        <translation>Varnel エクストラ</translation>
    </message>
    <message>
        <source>My Extras</source>
        <translation>マイエクストラ</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>フォルダーを参照</translation>
    </message>
    <message>
        <source>Browse Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The location could not be opened. Error: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBrushToolCtrlr2</name>
    <message>
        <source>Nothing was painted: this brush paints a filter&apos;s mask. Choose the filter first with the mask button in its pane&apos;s header.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXCameraMgr</name>
    <message>
        <source>Camera Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Focus needs to be turned on for this feature to work.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not focus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera failed to take the picture because it could not focus.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera failed to take the picture because it could not find room on the card to store the picture.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulb shooting is not supported for this camera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera is busy.  Please turn the camera off and wait until the camera no longer displays in the Tethered Shooting Pane before turning the camera back on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setting the image quality is not available with Nikon cameras and Mac OS X 10.6 at this time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In order to turn on Video Mode the camera must be in Video record mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In order to turn off Video Mode the camera must not be in Video record mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In order to record video the camera must have a memory card installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot take a picture because the mirror is up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Battery Too Low.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 failed with error = %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXCanvasSizeDialog</name>
    <message>
        <source>Canvas Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>Lock Proportions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXCatalogPreviewPolicyHelper</name>
    <message>
        <source>Minimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>Standard Sized</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXCategoryNameDlg</name>
    <message>
        <source>Category Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a category name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be used as a category name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A category name can be at most %1 bytes long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A category name cannot contain &quot;/&quot;, &quot;\&quot; or control characters.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXChooseCategoryDlg</name>
    <message>
        <source>Choose Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Category...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no category &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A category needs to be created or chosen before continuing.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXConduitMgr</name>
    <message>
        <source>Plugin in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A plugin is in use you will need to finish running it before proceeding.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can not run plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This plugin can not be run because it does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXConfigDlg</name>
    <message>
        <source>Debug Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>SXDefaultPresets</name>
    <message>
        <source>Install Presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installing Presets</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXDensityUnitComboBox</name>
    <message>
        <source>pixels/inch</source>
        <translation>pixel/inch</translation>
    </message>
    <message>
        <source>pixels/cm</source>
        <translation>pixel/cm</translation>
    </message>
</context>
<context>
    <name>SXDocFileOp</name>
    <message>
        <source>Saving</source>
        <translation>保存中</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXDocMgr</name>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Multiple photo selection warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2 x %3 pixels) cannot be opened: its pixels alone need about %4 of memory, more than the %5 one picture may take on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2 x %3 pixels) cannot be opened: it needs about %4 of memory, and this computer has %5 in all.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening &quot;%1&quot; (%2 x %3 pixels) needs about %4 of memory; this computer has %5 available. The computer may slow down while it is open. Open it anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be opened for reading.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is not an image file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is damaged or incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error (%1) occurred opening the requested photo: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The requested photo: %1 contains unsupported elements. These could include:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to open a merged composite of the photo?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported Color Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your photo is in an unsupported color mode.  %1 supports 8 and 16-bit RGB photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Legacy Smart Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This Smart Photo contains unsupported legacy features. Its Smart Photo data can&apos;t be re-edited with this version. You can discard the edits and work on the original photo or you can keep the results of the edits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>smart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>copy</source>
        <translation>コピー</translation>
    </message>
    <message numerus="yes">
        <source>There are %n photos selected. Are you sure you want to work with all of them?</source>
        <translation>
            <numerusform>%n 枚の写真が選択されています。すべての写真で作業しますか?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXEmbedFromSidecar</name>
    <message>
        <source>Embed Metadata</source>
        <translation>メタデータを埋め込み</translation>
    </message>
    <message>
        <source>You are going to embed metadata for %1 %2. This operation is not undoable. It will only be performed on PSD, JPG, and TIFF files. All others will continue to use a sidecar file. Please click OK if you wish to continue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>SXErrorDialog</name>
    <message>
        <source>%1 Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your video card configuration is not supported. Generally updating your video card driver will fix this. Please contact your computer manufacture for the latest driver.&lt;br&gt;&lt;br&gt;For more information regarding video card requirements please visit &lt;a href=&quot;%2&quot;&gt;%2&lt;/a&gt;&lt;br&gt;&lt;br&gt;Error Number: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXExportDlg2</name>
    <message>
        <source>Export</source>
        <translation>書き出し</translation>
    </message>
    <message>
        <source>Export Presets</source>
        <translation>書き出しプリセット</translation>
    </message>
    <message>
        <source>Export Options</source>
        <translation>書き出しオプション</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>ヘルプの Web ページを開く</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Enable Logging</source>
        <translation>ログを有効にする</translation>
    </message>
    <message>
        <source>Background Export</source>
        <translation>バックグラウンドで書き出し</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Export - %1 Photo%2 in %3 Folder%4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export - %1 Photo%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estimated File Size is %1MB</source>
        <translation>推定ファイルサイズ：%1 MB</translation>
    </message>
    <message>
        <source>Estimated File Size is %1KB</source>
        <translation>推定ファイルサイズ：%1 KB</translation>
    </message>
    <message>
        <source> (%2GB Available)</source>
        <translation> (空き %2 GB)</translation>
    </message>
    <message>
        <source> (%2MB Available)</source>
        <translation> (空き %2 MB)</translation>
    </message>
    <message>
        <source> (choose a folder)</source>
        <translation> (フォルダーを選択)</translation>
    </message>
    <message>
        <source> (Not Available)</source>
        <translation> (利用不可)</translation>
    </message>
    <message>
        <source>%1GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>Estimated Space Needed %1%2</source>
        <translation>必要な容量の見積もり：%1%2</translation>
    </message>
    <message>
        <source>Not Enough Space</source>
        <translation>空き容量が足りません</translation>
    </message>
    <message>
        <source>The destination does not have enough space.</source>
        <translation>書き出し先の空き容量が足りません。</translation>
    </message>
    <message>
        <source>Not Enough Space! </source>
        <translation>空き容量が足りません! </translation>
    </message>
    <message>
        <source>Multiple Presets Enabled</source>
        <translation>複数のプリセットが有効です</translation>
    </message>
    <message>
        <source>You have multiple export presets enabled. All enabled presets will be applied to the selected photos.</source>
        <translation>複数の書き出しプリセットが有効です。有効なプリセットはすべて選択した写真に適用されます。</translation>
    </message>
    <message>
        <source>The settings for preset &quot;%1&quot; have changed. Do you want to save them?</source>
        <translation>プリセット「%1」の設定が変更されました。保存しますか？</translation>
    </message>
    <message>
        <source>Do you want to save these settings?</source>
        <translation>これらの設定を保存しますか？</translation>
    </message>
</context>
<context>
    <name>SXExportFileTypePane</name>
    <message>
        <source>Photo&apos;s Own Profile</source>
        <translation>写真のプロファイル</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>画質</translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZIP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>プロファイル</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>ビット数</translation>
    </message>
    <message>
        <source>8-Bit</source>
        <translation>8 bit</translation>
    </message>
    <message>
        <source>16-Bit</source>
        <translation>16 bit</translation>
    </message>
    <message>
        <source>Preserve Transparency</source>
        <translation>透明部分を保持</translation>
    </message>
    <message>
        <source>Flatten Layers</source>
        <translation>レイヤーを統合</translation>
    </message>
    <message>
        <source>Embed Metadata</source>
        <translation>メタデータを埋め込み</translation>
    </message>
    <message>
        <source>Embed metadata into the photo</source>
        <translation>写真にメタデータを埋め込む</translation>
    </message>
    <message>
        <source>Create Varnel Sidecar</source>
        <translation>Varnel サイドカーファイルを作成</translation>
    </message>
    <message>
        <source>Create an Varnel sidecar with edits and metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation>オリジナル</translation>
    </message>
    <message>
        <source>%1 (not available)</source>
        <translation>%1 (利用不可)</translation>
    </message>
    <message>
        <source>%1 (not installed)</source>
        <translation>%1 (未インストール)</translation>
    </message>
</context>
<context>
    <name>SXExportLocationPane</name>
    <message>
        <source>Destination</source>
        <translation>書き出し先</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>Same Folder as Original</source>
        <translation>元の写真と同じフォルダー</translation>
    </message>
    <message>
        <source>Other Folder</source>
        <translation>別のフォルダー</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>デスクトップ</translation>
    </message>
    <message>
        <source>Ask When Exporting...</source>
        <translation>書き出し時に確認...</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Put in Subfolder</source>
        <translation>サブフォルダーに保存</translation>
    </message>
    <message>
        <source>Existing Photos</source>
        <translation>既存の写真</translation>
    </message>
    <message>
        <source>Keep Both</source>
        <translation>両方を保持</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換え</translation>
    </message>
    <message>
        <source>Generate Subfolders</source>
        <translation>サブフォルダーを生成</translation>
    </message>
    <message>
        <source>After Export:</source>
        <translation>書き出し後：</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message>
        <source>Create a ZIP Archive</source>
        <translation>ZIP アーカイブを作成</translation>
    </message>
    <message>
        <source>Open in</source>
        <translation>開くアプリケーション</translation>
    </message>
    <message>
        <source>Run a Script</source>
        <translation>スクリプトを実行</translation>
    </message>
    <message>
        <source>Subfolder already exists</source>
        <translation>サブフォルダーはすでに存在します</translation>
    </message>
    <message>
        <source>Send to Other Application...</source>
        <translation>他のアプリケーションに送信...</translation>
    </message>
    <message>
        <source>Not confirmed on this computer: the script will not run until you set or edit it here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Warning</source>
        <translation>書き出しの警告</translation>
    </message>
    <message>
        <source>Please set the export destination.</source>
        <translation>書き出し先を設定してください。</translation>
    </message>
    <message>
        <source>The export destination &quot;%1&quot; does not exist.</source>
        <translation>書き出し先「%1」は存在しません。</translation>
    </message>
    <message>
        <source>Please set the subfolder.</source>
        <translation>サブフォルダーを設定してください。</translation>
    </message>
    <message>
        <source>Choose the destination directory</source>
        <translation>書き出し先のフォルダーを選択</translation>
    </message>
    <message>
        <source>You do not have write permissions for the chosen directory.  Please choose another.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXExportMetadataPane</name>
    <message>
        <source>Metadata</source>
        <translation>メタデータ</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>All Metadata</source>
        <translation>すべてのメタデータ</translation>
    </message>
    <message>
        <source>Camera Info</source>
        <translation>カメラ情報</translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>キーワード</translation>
    </message>
    <message>
        <source>IPTC - Contact</source>
        <translation>IPTC - 連絡先</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>IPTC - Content</source>
        <translation>IPTC - コンテンツ</translation>
    </message>
    <message>
        <source>Ratings &amp; Labels</source>
        <translation>レーティングとラベル</translation>
    </message>
    <message>
        <source>IPTC - Image</source>
        <translation>IPTC - 画像</translation>
    </message>
    <message>
        <source>GPS</source>
        <translation>GPS</translation>
    </message>
    <message>
        <source>IPTC - Status</source>
        <translation>IPTC - ステータス</translation>
    </message>
    <message>
        <source>User Comment</source>
        <translation>ユーザーコメント</translation>
    </message>
    <message>
        <source>IPTC - Copyright</source>
        <translation>IPTC - 著作権</translation>
    </message>
    <message>
        <source>Remove Unmanaged XMP</source>
        <translation>管理外の XMP を削除</translation>
    </message>
</context>
<context>
    <name>SXExportMgr</name>
    <message>
        <source>&quot;%1&quot; (%2 x %3 pixels, about %4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These photos cannot be exported: decoding them needs more memory than this computer has (%1 in all). They are skipped.

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporting these photos needs more memory than this computer has available (%1); the computer may slow down while they are exported. Export them anyway?

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Job %1</source>
        <translation>書き出しジョブ %1</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>書き出し</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message numerus="yes">
        <source>%n photos were exported to %1.</source>
        <translation>
            <numerusform>%n 枚の写真を %1 に書き出しました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos were exported, the first to %1.</source>
        <translation>
            <numerusform>%n 枚の写真を書き出しました。最初の写真は %1 にあります。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXExportNamePane</name>
    <message>
        <source>Naming</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Name Field is Empty</source>
        <translation>名前フィールドが空です</translation>
    </message>
    <message>
        <source>The file name field is empty.</source>
        <translation>ファイル名のフィールドが空です。</translation>
    </message>
</context>
<context>
    <name>SXExportPresetEntry</name>
    <message>
        <source>Preset Name</source>
        <translation>プリセット名</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隠す</translation>
    </message>
    <message>
        <source>Current Folder</source>
        <translation>現在のフォルダー</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>デスクトップ</translation>
    </message>
    <message>
        <source>Asking When Exporting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Roundtrip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>名前を変更...</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>表示</translation>
    </message>
</context>
<context>
    <name>SXExportPresetListWidget</name>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>The settings for preset &quot;%1&quot; have changed. Do you want to save them?</source>
        <translation>プリセット「%1」の設定が変更されました。保存しますか？</translation>
    </message>
    <message>
        <source>Delete Preset</source>
        <translation>プリセットを削除</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this preset? This action is not undoable.</source>
        <translation>このプリセットを削除してもよろしいですか？この操作は取り消せません。</translation>
    </message>
</context>
<context>
    <name>SXExportPresetNameDlg</name>
    <message>
        <source>Preset Name</source>
        <translation>プリセット名</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Please enter a preset name.</source>
        <translation>プリセット名を入力してください。</translation>
    </message>
    <message>
        <source>A preset name cannot contain any of these characters: / ? \ : * | &lt; &gt; &quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The preset name must be less than 65 characters.</source>
        <translation>プリセット名は 65 文字未満にしてください。</translation>
    </message>
    <message>
        <source>This preset name is already in use.</source>
        <translation>このプリセット名はすでに使用されています。</translation>
    </message>
</context>
<context>
    <name>SXExportResizePane</name>
    <message>
        <source>pixels</source>
        <translation>ピクセル</translation>
    </message>
    <message>
        <source>in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resize</source>
        <translation>サイズ変更</translation>
    </message>
    <message>
        <source>Resize to</source>
        <translation>サイズ変更の基準</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>寸法</translation>
    </message>
    <message>
        <source>Long Edge</source>
        <translation>長辺</translation>
    </message>
    <message>
        <source>Short Edge</source>
        <translation>短辺</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Megapixels</source>
        <translation>メガピクセル</translation>
    </message>
    <message>
        <source>Percentage</source>
        <translation>パーセント</translation>
    </message>
    <message>
        <source>Common Sizes</source>
        <translation>一般的なサイズ</translation>
    </message>
    <message>
        <source>Lock the dimension proportions</source>
        <translation>縦横比を固定</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>ppi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ppcm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill Dimensions</source>
        <translation>寸法を埋める</translation>
    </message>
    <message>
        <source>Fit in Dimensions</source>
        <translation>寸法内に収める</translation>
    </message>
    <message>
        <source>Don&apos;t Enlarge</source>
        <translation>拡大しない</translation>
    </message>
    <message>
        <source>Rotate to Match Photo</source>
        <translation>写真に合わせて回転</translation>
    </message>
</context>
<context>
    <name>SXExportResizeParams</name>
    <message>
        <source>px</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ppi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ppcm</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXExportSharpeningPane</name>
    <message>
        <source>Sharpening</source>
        <translation>シャープ</translation>
    </message>
    <message>
        <source>Sharpen for</source>
        <translation>シャープの対象</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>マニュアル</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>半径</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Update Preset</source>
        <translation>プリセットを更新</translation>
    </message>
    <message>
        <source>Update Preset?</source>
        <translation>プリセットを更新しますか？</translation>
    </message>
    <message>
        <source>Would you like to update the %1 preset with the current settings?</source>
        <translation>プリセット %1 を現在の設定で更新しますか？</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
</context>
<context>
    <name>SXExportWatermarkPane</name>
    <message>
        <source>Your Text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>透かし</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>Add Watermark</source>
        <translation>透かしを追加</translation>
    </message>
    <message>
        <source>Watermark Missing</source>
        <translation>透かしがありません</translation>
    </message>
    <message>
        <source>Please add one or more watermarks before exporting.</source>
        <translation>書き出す前に透かしを 1 つ以上追加してください。</translation>
    </message>
    <message>
        <source>A logo watermark has no logo file. Please choose a logo or delete that watermark before exporting.</source>
        <translation>ロゴの透かしにロゴファイルがありません。書き出す前にロゴを選択するか、その透かしを削除してください。</translation>
    </message>
    <message>
        <source>Text Watermark</source>
        <translation>テキストの透かし</translation>
    </message>
    <message>
        <source>Logo Watermark</source>
        <translation>ロゴの透かし</translation>
    </message>
    <message>
        <source>Update Preset</source>
        <translation>プリセットを更新</translation>
    </message>
    <message>
        <source>Would you like to update the %1 preset with the current settings?</source>
        <translation>プリセット %1 を現在の設定で更新しますか？</translation>
    </message>
</context>
<context>
    <name>SXExternalEditorMgr</name>
    <message>
        <source>Send to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Other Application...</source>
        <translation>他のアプリケーションに送信...</translation>
    </message>
    <message>
        <source>Choose the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program &quot;%1&quot; cannot be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a directory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXFileOp</name>
    <message>
        <source>Create Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Apply to all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep Both</source>
        <translation>両方を保持</translation>
    </message>
    <message>
        <source>Don&apos;t Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換え</translation>
    </message>
    <message>
        <source>A folder or file is currently busy.  Try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The source is not available. If you are copying from %1, please make sure you are connected to the internet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The original of this photo is not available from %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Operation Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Items</source>
        <translation>項目をコピー</translation>
    </message>
    <message>
        <source>Move Items</source>
        <translation>項目を移動</translation>
    </message>
    <message>
        <source>Delete Items</source>
        <translation>項目を削除</translation>
    </message>
    <message>
        <source>Rename Items</source>
        <translation>項目の名前を変更</translation>
    </message>
    <message>
        <source>Newer items already exist in this location. Do you want to replace them with the older ones you&apos;re moving?</source>
        <translation>この場所には新しい項目がすでにあります。移動中の古い項目で置き換えますか?</translation>
    </message>
</context>
<context>
    <name>SXFileOpMove</name>
    <message>
        <source>... and %1 more (see the log)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder was moved and is complete at its new place, but these files could not be removed from its old place:

%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXFileOpRename</name>
    <message>
        <source>A folder or file is currently busy.  Try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Press the Show Log button to see the errors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error Renaming Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be renamed because of errors.</source>
        <translation>
            <numerusform>エラーのため、%n 個のファイルの名前を変更できませんでした。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXFileOpService</name>
    <message>
        <source>The folder cannot be changed, it is used by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder contains extras (presets, borders, textures, etc.) that %1 uses.

To modify them use the Extras Manager.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Manage Extras... </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission Denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This %1 can&apos;t be modified because it is read-only or you do not have permission.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No items to copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy can not be completed because none of the items to be copied exist in their original locations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete these versions?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Cannot rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders and files cannot be renamed in the same action.

Please choose only folders or only files and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to move %n items to the Trash? Any associated versions will be moved as well.</source>
        <translation>
            <numerusform>%n 個の項目をゴミ箱に移動しますか? 関連するバージョンも移動されます。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to permanently delete %n items? You cannot undo this operation.</source>
        <translation>
            <numerusform>%n 個の項目を完全に削除しますか? この操作は取り消せません。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXFileOpUndoCmd</name>
    <message>
        <source>Cannot undo %1

 There are files or folders blocking them from being returned to their original locations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot undo %1

 The files or folders cannot be found, they may have been moved or deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot undo %1

 The undo operation could not be performed because:

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXFilmstrip</name>
    <message>
        <source>Rotate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate CW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate CCW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select photos only (no folders) first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the photos in the filmstrip first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop files turn in the program that made them</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXFirstRunSpringboard</name>
    <message>
        <source>Getting Started</source>
        <translation>はじめに</translation>
    </message>
    <message>
        <source>Resize Photo</source>
        <translation>写真のサイズ変更</translation>
    </message>
    <message>
        <source>Edit Photo</source>
        <translation>写真を編集</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>フォルダーを参照</translation>
    </message>
    <message>
        <source>Create Catalog</source>
        <translation>カタログを作成</translation>
    </message>
    <message>
        <source>Open Sample Photo</source>
        <translation>サンプル写真を開く</translation>
    </message>
    <message>
        <source>Resize a Single Photo</source>
        <translation>1 枚の写真のサイズを変更</translation>
    </message>
    <message>
        <source>Edit a Single Photo</source>
        <translation>1 枚の写真を編集</translation>
    </message>
    <message>
        <source>Jump straight into editing a single photo.</source>
        <translation>1 枚の写真の編集をすぐに始めます。</translation>
    </message>
    <message>
        <source>Browse a Folder</source>
        <translation>フォルダーを参照</translation>
    </message>
    <message>
        <source>Browse to a folder for quick viewing, culling, and editing of your photos.</source>
        <translation>フォルダーを開いて、写真の表示、選別、編集をすばやく行います。</translation>
    </message>
    <message>
        <source>Experience everything Scalora offers by cataloging your photos.  Varnel will not move or hide your photos.  You can keep your photos organized and stored how you want and Varnel will keep track of them.</source>
        <translation>写真をカタログに登録すると、Scalora のすべての機能を利用できます。Varnel が写真を移動したり隠したりすることはありません。写真は好きなように整理、保存でき、Varnel がその場所を把握します。</translation>
    </message>
    <message>
        <source>Experience everything Varnel Lumora offers by cataloging your photos.  Varnel will not move or hide your photos.  You can keep your photos organized and stored how you want and Varnel will keep track of them.</source>
        <translation>写真をカタログに登録すると、Varnel Lumora のすべての機能を利用できます。Varnel が写真を移動したり隠したりすることはありません。写真は好きなように整理、保存でき、Varnel がその場所を把握します。</translation>
    </message>
    <message>
        <source>Catalog your Photos</source>
        <translation>写真をカタログに登録</translation>
    </message>
    <message>
        <source>Unable to Catalog Folder</source>
        <translation>フォルダーをカタログに登録できません</translation>
    </message>
    <message>
        <source>This folder is either restricted or otherwise unable to be cataloged.  Please select another folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to Browse Folder</source>
        <translation>フォルダーを参照できません</translation>
    </message>
    <message>
        <source>This folder is unable to be browsed.  Please try again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXFormatOptions</name>
    <message>
        <source>Format Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jpeg Quality:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXHostConfig</name>
    <message>
        <source>Varnel Samples</source>
        <comment>Samples Folder in User Pictures</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sample Photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXImageAlreadyOpenMessageBox</name>
    <message>
        <source>An photo is already open. Do you want to add your selected photo as new layers, or do you want to create a new photo?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXImportPresetCmd</name>
    <message>
        <source>Varnel Lumora Preset (*%1);;Legacy Effects (*.VXEffects)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varnel Photo Resize Preset (*%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varnel RAW Presets (*%1 *%2);;Legacy Effects (*.VXEffects)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported Presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No category here takes resize presets; those files were not imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No category here takes these presets; those files were not imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Category For Imported Resize Presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No category was chosen for the resize presets; those files were not imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No category was chosen for the presets; those files were not imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported %1 with %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message numerus="yes">
        <source>%n presets</source>
        <translation>
            <numerusform>%n 個のプリセット</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n errors</source>
        <translation>
            <numerusform>%n 件のエラー</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXInfoNavigator</name>
    <message>
        <source>%1 Preview</source>
        <translation>%1 プレビュー</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>バージョン</translation>
    </message>
    <message>
        <source>Original Photo</source>
        <translation>元の写真</translation>
    </message>
    <message>
        <source>ProPhoto RGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ProPhoto RGB (2.2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adobe RGB (1998)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sRGB IEC61966-2.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiple values</source>
        <translation>複数の値</translation>
    </message>
    <message numerus="yes">
        <source>%n Photos</source>
        <translation>
            <numerusform>%n 枚の写真</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message numerus="yes">
        <source>%n bytes</source>
        <translation>
            <numerusform>%n バイト</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 (%2-bit)</source>
        <translation>%1 (%2 ビット)</translation>
    </message>
    <message>
        <source>%1 Preview Version</source>
        <translation>%1 プレビューバージョン</translation>
    </message>
    <message>
        <source>%1 Preview Version (%2)</source>
        <translation>%1 プレビューバージョン (%2)</translation>
    </message>
    <message>
        <source>%1 Preview (%2)</source>
        <translation>%1 プレビュー (%2)</translation>
    </message>
</context>
<context>
    <name>SXKeystoneToolCtrlr2</name>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXLernixDialog</name>
    <message>
        <source>Lernix</source>
        <translation>Lernix</translation>
    </message>
    <message>
        <source>Show at Launch</source>
        <translation>起動時に表示</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>SXLogoWatermarkPane</name>
    <message>
        <source>Logo</source>
        <translation>ロゴ</translation>
    </message>
    <message>
        <source>Appearance:</source>
        <translation>外観：</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Import...</source>
        <translation>読み込み...</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Inset</source>
        <translation>余白</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>Repeat Image</source>
        <translation>画像を繰り返す</translation>
    </message>
</context>
<context>
    <name>SXMainWindow</name>
    <message>
        <source>Photoshop (*.psd)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Large Document (*.psb)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiff (*.tif *.tiff)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jpeg (*.jpg *.jpeg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My Catalogs</source>
        <translation>マイカタログ</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>フィルター</translation>
    </message>
    <message>
        <source>Show a description and preview of the selected filter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to initialize required components.  Please reinstall and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>プリント...</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>プリント</translation>
    </message>
    <message>
        <source>Share...</source>
        <translation>共有...</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>Publish</source>
        <translation>公開</translation>
    </message>
    <message>
        <source>Select photos or videos in Browse to publish them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show/Hide Right Pane...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show/Hide Left Pane...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the preferences dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the Lernix</source>
        <translation>Lernix を開く</translation>
    </message>
    <message>
        <source>Quit Confirmation</source>
        <translation>終了の確認</translation>
    </message>
    <message>
        <source>One or more import or export tasks are running. Are you sure you want to quit?</source>
        <translation>読み込みまたは書き出しのタスクが実行中です。終了してもよろしいですか？</translation>
    </message>
    <message>
        <source>You cannot quit the application while processing. Finish processing the selected photos and try again.</source>
        <translation>処理中はアプリケーションを終了できません。選択した写真の処理を終えてから、もう一度試してください。</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>同期</translation>
    </message>
    <message>
        <source>Sync Settings</source>
        <translation>設定を同期</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>前回</translation>
    </message>
    <message>
        <source>Paste Settings from Previous Edit</source>
        <translation>前回の編集の設定をペースト</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 - %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected tool functions on single layers only.  Make sure you have only one layer selected and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin can not be run because the selected layer is not visible.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simplify Smart Photo?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be used on a Smart Photo. You must simplify it first, which removes the ability to re-edit the modules used or open a copy instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simplify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The maximum number of Masking Bugs has been reached.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can use a maximum of six Masking Bugs per layer. Try editing your existing Masking Bugs or use the Masking Brush instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The learning page could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking for updates is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The online help is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video tutorials are not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending feedback is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending usage information to help improve the products is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help Improve %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>May %1 send anonymous information about which features you use, to help improve it? No photos, names or paths are sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset All</source>
        <translation>すべてリセット</translation>
    </message>
    <message>
        <source>Reset All Settings</source>
        <translation>すべての設定をリセット</translation>
    </message>
    <message>
        <source>Reset Layer</source>
        <translation>レイヤーをリセット</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>プレビュー</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>オリジナル</translation>
    </message>
    <message>
        <source>Export Error</source>
        <translation>書き出しエラー</translation>
    </message>
    <message>
        <source>Export failed. Error: %1.</source>
        <translation>書き出しに失敗しました。エラー：%1。</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>高速</translation>
    </message>
    <message>
        <source>Accurate</source>
        <translation>正確</translation>
    </message>
    <message>
        <source>Corvella</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show/hide dual mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Sub-Folder Contents</source>
        <translation>サブフォルダーの内容を表示</translation>
    </message>
    <message>
        <source>Lock Pan &amp;&amp; Zoom</source>
        <translation>パン &amp;&amp; ズームをロック</translation>
    </message>
    <message>
        <source>Match all images to the Pan &amp; Zoom setting of the super-selected item.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Match All</source>
        <translation>すべてを一致</translation>
    </message>
    <message>
        <source>RAW Previews</source>
        <translation>RAW プレビュー</translation>
    </message>
    <message>
        <source>Accurate processes the Raw data to create the preview, Fast uses the camera-embedded JPG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Settings</source>
        <translation>設定をリセット</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Export Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More than one preset category is named &quot;%1&quot;. Select the one to export in the preset browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no preset category &quot;%1&quot; to export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The presets of &quot;%1&quot; could not be exported: the folder &quot;%2&quot; does not exist or cannot be written to. Choose another folder.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXMainWindowFiles</name>
    <message>
        <source>Photoshop (*.psd)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Large Document (*.psb)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiff (*.tif *.tiff)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jpeg (*.jpg *.jpeg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 not opened: another photo is being edited in %2; the window keeps it and opens it when that edit ends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not opened, because another photo is being edited.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It opens when you finish the current edit (Done or Cancel).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It opens when you finish editing %1 (Done or Cancel).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error %1 occurred before the photo could be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module that edits photos in %1 is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo %1 could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These photos could not be opened:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo %1 holds groups, text or other layers that could not be read, and saving over it would lose them. Use Save As to save it under another name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo %1 could not be saved because of error %2. Try saving to a different location.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>The photo to be saved is larger than 2GB and will be saved in the Photoshop Large Document Format (PSB) and can be opened by Photoshop or Corvella.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have write permissions for the chosen directory.  Please choose another.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The layers in this exported document will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save changes you made in the document &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your changes will be lost if you don&apos;t save them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open photo - %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 edits one photo at a time: %2 is open, %3 was not opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Done when you have finished with it, then open the next one from the start page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 edits one photo at a time: %2 is open, %n other photos were not opened.</source>
        <translation>
            <numerusform>%1 は一度に 1 枚の写真を編集します: %2 を開きました。ほかの %n 枚の写真は開かれていません。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos were not opened, because another photo is being edited.</source>
        <translation>
            <numerusform>別の写真を編集中のため、%n 枚の写真は開かれませんでした。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXMigrateUserData</name>
    <message>
        <source>Photo Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preference Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk Cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retouch Cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo Catalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corrupt Files Log Migration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smart Albums</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data for the previous version could not be converted because you have run out of disk space. (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data for the previous version of the Varnel %1 could not be converted to the new version.  If you have a previous version of Varnel software running, please close it and run the new version again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data for the previous version of the Varnel software could not be converted to the new version.  Please contact user support.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error converting the data for the previous version of the Varnel %1 to the new version.  If you have a previous version of Varnel software running, please close it and run the new version again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migrating user data to new version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migrating user data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Migration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your data from the previous version was carried over, except:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migrating %1...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has no search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The smart album &quot;%1&quot; shows no photos: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The smart album &quot;%1&quot; stays in the previous version&apos;s catalog: this version already had a catalog of its own.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXMissingFoldersDlg</name>
    <message>
        <source>Updating Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Missing Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some folders could not be found automatically. Please find their locations below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Locate...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a folder  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Names do not Match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name of the folder you have chosen does not match. Do you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” could not be used for the missing folder “%2” (error %3). The folder is still missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (could not be removed: error %2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXNavigator</name>
    <message>
        <source>Color label</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXNewCanvasDialog</name>
    <message>
        <source>New Canvas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save to the current location.  Please choose another.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A canvas name cannot be empty or hold &quot;/&quot;, &quot;\&quot;, &quot;..&quot; or control characters. Please choose another name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The canvas could not be saved because of error %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXNewFileDialog</name>
    <message>
        <source>13 x 19 inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11 x 17 inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8.5 x 11 inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 x 10 inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 x 7 inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4 x 6 inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 x 3 inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Swap width and height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>Color Profile</source>
        <translation>カラープロファイル</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>ビット数</translation>
    </message>
    <message>
        <source>8-bit</source>
        <translation>8 bit</translation>
    </message>
    <message>
        <source>16-bit</source>
        <translation>16 bit</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
</context>
<context>
    <name>SXNimbrelControlCenter</name>
    <message>
        <source>%1 Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Up to Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is Working</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXNimbrelMigrator</name>
    <message>
        <source>Migrating %1 Data</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXPanoramaDlg</name>
    <message>
        <source>Create Panorama</source>
        <translation>パノラマを作成</translation>
    </message>
    <message>
        <source>If not all the photos were used in your panorama, they may have not aligned correctly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>50% (%1x%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100% (%1x%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n Photos Merged</source>
        <translation>
            <numerusform>%n 枚中 %1 枚の写真を結合</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXPanoramaMgr</name>
    <message>
        <source>Not Enough Photos to Create a Panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>We were not able to find enough common features between these photos to align them. This can happen if the exposure varies, the photos are out-of-focus, or there is not enough overlap between photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorry, these photos won&apos;t align correctly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorry, these photos are too different from each other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create the panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation was canceled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create Panorama: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a Panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation>パノラマ</translation>
    </message>
    <message>
        <source>Panorama: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new Panoramic photos from the selected folders?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The contents of each selected folder will be used to create a new merged panorama photo.The new pano photo will live in the folder for the source brackets.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Panoramas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too Many Photos for a Panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too few valid photos were found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write to folder %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have write permissions for the destination folder.  Please choose an alternate place to save the panorama.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an alternate place to save the panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Panorama</source>
        <translation>パノラマを作成</translation>
    </message>
    <message>
        <source>Gathering Panorama Batch Work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too few photos in folder %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>A panorama can be made from at most %n photos; %1 are selected. Select fewer photos and try again.</source>
        <translation>
            <numerusform>パノラマは最大 %n 枚の写真から作成できます。%1 枚が選択されています。写真を減らしてもう一度お試しください。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n Photos Merged</source>
        <translation>
            <numerusform>%n 枚中 %1 枚の写真を結合</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Batch Panorama: %1 created, %n folders with too few photos, %2 failed</source>
        <translation>
            <numerusform>一括パノラマ: 作成 %1、写真が少なすぎるフォルダー %n、失敗 %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXPanoramaOptionsPane</name>
    <message>
        <source>Panorama Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Spherical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>横</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>縦</translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>切り抜き</translation>
    </message>
    <message>
        <source>Warp to Fill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Develop</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>Add Panoramic Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adds metadata that allows social media sites to recognize this is a pannable panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in</source>
        <translation>開くアプリケーション</translation>
    </message>
    <message>
        <source>Select how the uneven edges are handled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After saving, send the new panorama back to Browse or another module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>ファイルサイズ</translation>
    </message>
</context>
<context>
    <name>SXPerCameraDefaultModel</name>
    <message>
        <source>RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Both</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>Double-click to select a preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-click to select a file type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>カメラ</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>File Types</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXPluginMgr</name>
    <message>
        <source>Are you sure you want to cancel editing?

Any work will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Edit Photo</source>
        <translation>写真を編集</translation>
    </message>
    <message>
        <source>Module Buttons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: Subdirectories Not Processed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your selection contains a folder. The folder and its contents will not be used. If you would like to use the contents of a folder, open the folder and select the photos inside.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: File already open in Layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo %1 is already open in Layers. Please close it before continuing, or access %2 while in Layers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Edit Smart Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Smart Photo cannot be edited. It may be damaged or from an unsupported version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Applies your settings, saves and closes the photo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel and close the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves all edits performed and leaves Edit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reverts any edits performed in this editing session.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applies your settings and returns to the host.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel and return to the host</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXPluginWizard</name>
    <message>
        <source>Creating auto settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXPreferencesDialog</name>
    <message>
        <source>English</source>
        <translation>英語</translation>
    </message>
    <message>
        <source>German</source>
        <translation>ドイツ語</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>スペイン語</translation>
    </message>
    <message>
        <source>French</source>
        <translation>フランス語</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>イタリア語</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>オランダ語</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>ポルトガル語</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日本語</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>韓国語</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>ロシア語</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中国語</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>オレンジ</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>ピンク</translation>
    </message>
    <message>
        <source>Lavender</source>
        <translation>ラベンダー</translation>
    </message>
    <message>
        <source>Silver</source>
        <translation>シルバー</translation>
    </message>
    <message>
        <source>Light Orange</source>
        <translation>ライトオレンジ</translation>
    </message>
    <message>
        <source>Light Blue</source>
        <translation>ライトブルー</translation>
    </message>
    <message>
        <source>Light Red</source>
        <translation>ライトレッド</translation>
    </message>
    <message>
        <source>Light Green</source>
        <translation>ライトグリーン</translation>
    </message>
    <message>
        <source>Light Yellow</source>
        <translation>ライトイエロー</translation>
    </message>
    <message>
        <source>Light Pink</source>
        <translation>ライトピンク</translation>
    </message>
    <message>
        <source>Light Lavender</source>
        <translation>ライトラベンダー</translation>
    </message>
    <message>
        <source>Light Silver</source>
        <translation>ライトシルバー</translation>
    </message>
    <message>
        <source>Magenta Rose</source>
        <translation>マゼンタローズ</translation>
    </message>
    <message>
        <source>Electric Indigo</source>
        <translation>エレクトリックインディゴ</translation>
    </message>
    <message>
        <source>Reset %1</source>
        <translation>%1 をリセット</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>General</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Plug-ins</source>
        <translation>プラグイン</translation>
    </message>
    <message>
        <source>System</source>
        <translation>システム</translation>
    </message>
    <message>
        <source>Services</source>
        <translation>サービス</translation>
    </message>
    <message>
        <source>Varnel Sync</source>
        <translation>Varnel Sync</translation>
    </message>
    <message>
        <source>Auto Mark</source>
        <translation>自動マーク</translation>
    </message>
    <message>
        <source>Scrolling Controls</source>
        <translation>スクロールの操作</translation>
    </message>
    <message>
        <source>Preview Background Color</source>
        <translation>プレビューの背景色</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>ブラック</translation>
    </message>
    <message>
        <source>Dark Gray</source>
        <translation>ダークグレー</translation>
    </message>
    <message>
        <source>Light Gray</source>
        <translation>ライトグレー</translation>
    </message>
    <message>
        <source>White</source>
        <translation>ホワイト</translation>
    </message>
    <message>
        <source>Custom...</source>
        <translation>カスタム...</translation>
    </message>
    <message>
        <source>Accent Color</source>
        <translation>アクセントカラー</translation>
    </message>
    <message>
        <source>Application Language</source>
        <translation>アプリケーションの言語</translation>
    </message>
    <message>
        <source>* The change will take effect after relaunch</source>
        <translation>* 変更は再起動後に有効になります</translation>
    </message>
    <message>
        <source>Legacy Browse Tab</source>
        <translation>従来の参照タブ</translation>
    </message>
    <message>
        <source>Show Folder Previews</source>
        <translation>フォルダーのプレビューを表示</translation>
    </message>
    <message>
        <source>Check for Update on Launch</source>
        <translation>起動時にアップデートを確認</translation>
    </message>
    <message>
        <source>Open External Files in</source>
        <translation>外部ファイルを開く場所</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-Click in Browse</source>
        <translation>参照でダブルクリック</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>ズームイン</translation>
    </message>
    <message>
        <source>Open in Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default Browse Location</source>
        <translation>参照の既定の場所</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Visara Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Subtle</source>
        <translation>控えめ</translation>
    </message>
    <message>
        <source>Strong</source>
        <translation>強め</translation>
    </message>
    <message>
        <source>Hushel AI Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <source>What to Edit</source>
        <translation>編集する対象</translation>
    </message>
    <message>
        <source>These options are used when sending photos to an external editor or %1.</source>
        <translation>これらのオプションは、写真を外部エディターまたは %1 に送るときに使用されます。</translation>
    </message>
    <message>
        <source>PSD (Supports Layers)</source>
        <translation>PSD (レイヤー対応)</translation>
    </message>
    <message>
        <source>TIFF (No Layers)</source>
        <translation>TIFF (レイヤーなし)</translation>
    </message>
    <message>
        <source>JPEG (No Layers)</source>
        <translation>JPEG (レイヤーなし)</translation>
    </message>
    <message>
        <source>File Format</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation>カラースペース</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>ビット数</translation>
    </message>
    <message>
        <source>Show these options every time</source>
        <translation>毎回このオプションを表示</translation>
    </message>
    <message>
        <source>Sidecar Options</source>
        <translation>サイドカーのオプション</translation>
    </message>
    <message>
        <source>Save Varnel sidecar files for non-destructive edits and metadata</source>
        <translation>非破壊編集とメタデータ用に Varnel サイドカーファイルを保存</translation>
    </message>
    <message>
        <source>RAW+JPG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Treat RAW+JPG Pairs as a Single Photo</source>
        <translation>RAW+JPG のペアを 1 枚の写真として扱う</translation>
    </message>
    <message>
        <source>Default Processing</source>
        <translation>既定の処理</translation>
    </message>
    <message>
        <source>Apply Lens Correction Automatically to Raw Photos</source>
        <translation>RAW 写真にレンズ補正を自動適用</translation>
    </message>
    <message>
        <source>Disable Base Corrections on Raw Photos</source>
        <translation>RAW 写真の基本補正を無効にする</translation>
    </message>
    <message>
        <source>Disables automatic adjustments to match in-camera processing</source>
        <translation>カメラ内処理に合わせる自動補正を無効にします</translation>
    </message>
    <message>
        <source>Leave &quot;%1&quot; Open when Done</source>
        <translation>完了後も「%1」を開いたままにする</translation>
    </message>
    <message>
        <source>Photoshop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Results to</source>
        <translation>結果の適用先</translation>
    </message>
    <message>
        <source>Current Layer</source>
        <translation>現在のレイヤー</translation>
    </message>
    <message>
        <source>Copy of the Current Layer</source>
        <translation>現在のレイヤーのコピー</translation>
    </message>
    <message>
        <source>Start with the Last Used Settings</source>
        <translation>前回使用した設定で開始</translation>
    </message>
    <message>
        <source>Lightroom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>sRGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adobe RGB 1998</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ProPhotoRGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8-bit</source>
        <translation>8 bit</translation>
    </message>
    <message>
        <source>16-bit</source>
        <translation>16 bit</translation>
    </message>
    <message>
        <source>pixels/inch</source>
        <translation>pixel/inch</translation>
    </message>
    <message>
        <source>pixels/cm</source>
        <translation>pixel/cm</translation>
    </message>
    <message>
        <source>Stack with Original</source>
        <translation>オリジナルとスタック</translation>
    </message>
    <message>
        <source>Use Original for Single PSDs</source>
        <translation>単一の PSD にはオリジナルを使用</translation>
    </message>
    <message>
        <source>Ask Every Time</source>
        <translation>毎回確認</translation>
    </message>
    <message>
        <source>Apple Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Helper</source>
        <translation>ヘルパーを有効にする</translation>
    </message>
    <message>
        <source>Third-party Plugins</source>
        <translation>サードパーティ製プラグイン</translation>
    </message>
    <message>
        <source>Open Default Folder</source>
        <translation>既定のフォルダーを開く</translation>
    </message>
    <message>
        <source>Secondary Plugin Folder</source>
        <translation>追加のプラグインフォルダー</translation>
    </message>
    <message>
        <source>No Path Set</source>
        <translation>パスが設定されていません</translation>
    </message>
    <message>
        <source>Memory Usage</source>
        <translation>メモリの使用状況</translation>
    </message>
    <message>
        <source>System Usage:</source>
        <translation>システム使用量：</translation>
    </message>
    <message>
        <source>VRAM Usage:  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process 8-bit images in 16-bit</source>
        <translation>8 bit 画像を 16 bit で処理</translation>
    </message>
    <message>
        <source>Thumbnails and previews kept in memory: up to %1 MB (%2 % of this computer&apos;s memory, at most %3 MB).</source>
        <translation>メモリに保持するサムネールとプレビュー：最大 %1 MB (このコンピューターのメモリの %2 %、上限 %3 MB)。</translation>
    </message>
    <message>
        <source>Scratch Folder Location</source>
        <translation>仮想記憶ディスクの場所</translation>
    </message>
    <message>
        <source>Move...</source>
        <translation>移動...</translation>
    </message>
    <message>
        <source>Browse Cache</source>
        <translation>参照キャッシュ</translation>
    </message>
    <message>
        <source>Cache Size</source>
        <translation>キャッシュサイズ</translation>
    </message>
    <message>
        <source> MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>空にする</translation>
    </message>
    <message>
        <source>Performance</source>
        <translation>パフォーマンス</translation>
    </message>
    <message>
        <source>Video Card Strength</source>
        <translation>ビデオカードの性能</translation>
    </message>
    <message>
        <source>Adjust the balance between responsiveness and accuracy of the previewer</source>
        <translation>プレビューの応答性と正確さのバランスを調整</translation>
    </message>
    <message>
        <source>Fast Panning</source>
        <translation>高速パン</translation>
    </message>
    <message>
        <source>Fast Preview</source>
        <translation>高速プレビュー</translation>
    </message>
    <message>
        <source>GPU Render</source>
        <translation>GPU レンダリング</translation>
    </message>
    <message>
        <source>Lightroom Migration Cache</source>
        <translation>Lightroom 移行キャッシュ</translation>
    </message>
    <message>
        <source>Clear Cache</source>
        <translation>キャッシュを消去</translation>
    </message>
    <message>
        <source>Services in Sources:</source>
        <translation>ソースのサービス：</translation>
    </message>
    <message>
        <source>Dropbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microsoft OneDrive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These internet storage services will be displayed in the Sources in Browse and Layers.</source>
        <translation>これらのインターネットストレージサービスは、Browse とレイヤーのソースに表示されます。</translation>
    </message>
    <message>
        <source>Image Size</source>
        <translation>画像サイズ</translation>
    </message>
    <message>
        <source>Only publish RAW photo for RAW+JPG pairs</source>
        <translation>RAW+JPG のペアは RAW 写真のみ公開</translation>
    </message>
    <message>
        <source>Sync presets</source>
        <translation>プリセットを同期</translation>
    </message>
    <message>
        <source>Computer Name</source>
        <translation>コンピューター名</translation>
    </message>
    <message>
        <source>Preview Zoom</source>
        <translation>プレビューのズーム</translation>
    </message>
    <message>
        <source>Preview Pan</source>
        <translation>プレビューのパン</translation>
    </message>
    <message>
        <source>Brush Size</source>
        <translation>ブラシサイズ</translation>
    </message>
    <message>
        <source>Default Photo Location</source>
        <translation>写真の既定の場所</translation>
    </message>
    <message>
        <source>%1 Default</source>
        <translation>%1 の既定</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>PPI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PPC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PSD (Supports Layers, Default)</source>
        <translation>PSD (レイヤー対応、既定)</translation>
    </message>
    <message>
        <source>Same as Source (PSD for Raw)</source>
        <translation>元と同じ (RAW は PSD)</translation>
    </message>
    <message>
        <source>Smart Photo PSD</source>
        <translation>スマート写真 PSD</translation>
    </message>
    <message>
        <source>DNG (No Layers)</source>
        <translation>DNG (レイヤーなし)</translation>
    </message>
    <message>
        <source>Choose a secondary folder</source>
        <translation>追加のフォルダーを選択</translation>
    </message>
    <message>
        <source>Set Third-party search path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You will need to quit and relaunch for the new plugins in the directory to be recognized.</source>
        <translation>フォルダー内の新しいプラグインを認識させるには、終了して再起動する必要があります。</translation>
    </message>
    <message>
        <source>(Default Location)</source>
        <translation>(既定の場所)</translation>
    </message>
    <message>
        <source>	 The memory cache path doesn&apos;t exist.  The default cache location is used.</source>
        <translation>	 メモリキャッシュのパスが存在しません。既定の場所を使用します。</translation>
    </message>
    <message>
        <source>	 * The change will take effect after relaunch</source>
        <translation>	 * 変更は再起動後に有効になります</translation>
    </message>
    <message>
        <source>Memory Cache Location</source>
        <translation>メモリキャッシュの場所</translation>
    </message>
    <message>
        <source>The selected location is not writable.  The default location is used.</source>
        <translation>選択した場所には書き込めません。既定の場所を使用します。</translation>
    </message>
    <message>
        <source>The selected location must have at least 2GB of free space.  The default location is used.</source>
        <translation>選択した場所には 2 GB 以上の空き容量が必要です。既定の場所を使用します。</translation>
    </message>
    <message>
        <source>Browse Cache Location</source>
        <translation>参照キャッシュの場所</translation>
    </message>
    <message>
        <source>The selected location is not writable. The location is not changed.</source>
        <translation>選択した場所には書き込めません。場所は変更されません。</translation>
    </message>
    <message>
        <source>The selected location must have enough free space to move the cache. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected location already exists.</source>
        <translation>選択した場所はすでに存在します。</translation>
    </message>
    <message>
        <source>An error occured moving the disk cache. (%1)</source>
        <translation>ディスクキャッシュの移動中にエラーが発生しました。(%1)</translation>
    </message>
    <message>
        <source>Clearing the Lightroom Migration Cache...</source>
        <translation>Lightroom 移行キャッシュを消去中...</translation>
    </message>
    <message>
        <source>%1 Computer Name needs to be set.</source>
        <translation>%1 のコンピューター名を設定する必要があります。</translation>
    </message>
    <message>
        <source>%1 Computer Name is already being used. Please choose a different name.</source>
        <translation>%1 のコンピューター名はすでに使用されています。別の名前を選択してください。</translation>
    </message>
    <message>
        <source>The resolution must be equal to or greater than 72 ppi.</source>
        <translation>解像度は 72 ppi 以上にしてください。</translation>
    </message>
    <message>
        <source>The resolution must be equal to or greater than 28 ppc.</source>
        <translation>解像度は 28 ppc 以上にしてください。</translation>
    </message>
    <message>
        <source>Photos processed without opening the editor come back as smart photos; a photo edited in the editor window comes back as a PSD without its edits.</source>
        <translation>エディターを開かずに処理した写真はスマート写真として戻ります。エディターウィンドウで編集した写真は、編集内容のない PSD として戻ります。</translation>
    </message>
</context>
<context>
    <name>SXPresetPkgMgr</name>
    <message>
        <source>This will install the &quot;%1&quot; preset package.  Do you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The preset package &quot;%1&quot; could not be installed: it cannot be read, or it is damaged or incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The preset package &quot;%1&quot; was not installed: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXPreviewOffOverlay</name>
    <message>
        <source>Preview Off</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXProxyMgr</name>
    <message>
        <source>The document failed to load.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The application will now quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save changes you made in the document &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your changes will be lost if you don&apos;t save them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recently Used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recently Used %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXQuickExport</name>
    <message>
        <source>Photoshop (*.psd)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Large Document (*.psb)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiff (*.tif *.tiff)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jpeg (*.jpg *.jpeg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNG (*.dng)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo %1 could not be saved because of error %2. Try saving to a different location.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo could not be exported: its edit settings use filters this version of %1 cannot render. Nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo could not be exported because of error %1. Nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Export</source>
        <translation>クイック書き出し</translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2 x %3 pixels) cannot be exported: its pixels alone need about %4 of memory, more than the %5 one picture may take on this computer. Nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2 x %3 pixels) cannot be exported: decoding it needs about %4 of memory, and this computer has %5 in all. Nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporting &quot;%1&quot; (%2 x %3 pixels) needs about %4 of memory; this computer has %5 available. The computer may slow down while it is exported. Export it anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo to be saved is larger than 2GB and will be saved in the Photoshop Large Document Format (PSB) and can be opened by Photoshop or Varnel Layers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have write permissions for the chosen directory.  Please choose another.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the photo being exported, so it was not replaced. The export was saved as %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXQuickMaskToolCtrlr2</name>
    <message>
        <source>Keep Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Quick Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Quick Mask</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXRenameDialog</name>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Move Selected Items into Subfolder</source>
        <translation>選択した項目をサブフォルダーに移動</translation>
    </message>
    <message>
        <source>Copy Selected Items into Subfolder</source>
        <translation>選択した項目をサブフォルダーにコピー</translation>
    </message>
    <message>
        <source>Add Subfolder</source>
        <translation>サブフォルダーを追加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>A name requires at least one character.</source>
        <translation>名前には 1 文字以上必要です。</translation>
    </message>
    <message>
        <source>This name is too long. A name may hold at most 255 bytes, extension included.</source>
        <translation>名前が長すぎます。名前は拡張子を含めて 255 バイトまでです。</translation>
    </message>
    <message>
        <source>A name cannot hold control characters (such as Tab or Escape).</source>
        <translation>名前に制御文字 (Tab や Escape など) は使用できません。</translation>
    </message>
    <message>
        <source>An item with this name already exists, please choose another.</source>
        <translation>この名前の項目はすでに存在します。別の名前を選択してください。</translation>
    </message>
</context>
<context>
    <name>SXRenameEngine</name>
    <message>
        <source>Filename</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sequence Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>メタデータ</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>カメラ</translation>
    </message>
    <message>
        <source>Ratings &amp; Labels</source>
        <translation>レーティングとラベル</translation>
    </message>
    <message>
        <source>IPTC-Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPTC-Content</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPTC-Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPTC-Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPTC-Copyright</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXRenameFileRuleContainer</name>
    <message>
        <source>MyFile</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXRenameWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Example:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My File Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extension</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capitalize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lower Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Token...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Example: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Preset</source>
        <translation>プリセットを更新</translation>
    </message>
    <message>
        <source>Update Preset?</source>
        <translation>プリセットを更新しますか？</translation>
    </message>
    <message>
        <source>Would you like to update the %1 preset with the current settings?</source>
        <translation>プリセット %1 を現在の設定で更新しますか？</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
</context>
<context>
    <name>SXRestore</name>
    <message>
        <source>There is not enough free space on the volume %1 for the backup. Free some space or choose another folder, then back up again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup file %1 could not be created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pausing Services</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backing up Database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup file %1 could not be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another copy of %1 (process %2) is using your catalog. Quit it, then restore the backup again. Nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A folder to unpack the backup could not be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup file cannot be read. It may be incomplete or damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough space on the volume %1 to restore the backup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpacking the backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup file holds entries that would be written outside the restore folder. Nothing was restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The catalog in the backup is damaged or missing. Nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The catalog in the backup is damaged (%1). Nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo settings in the backup are damaged or missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pausing Preview Service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing Services</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copying Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The restored catalog cannot be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The restored catalog cannot be converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating Caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rolling Back...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore failed. Error %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleaning Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your previous data is in place. %1 will now quit; please start it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring Data Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore successful. Please restart %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing from Database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconciling folders...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locating missing folders...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating Albums...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXRestoreDlg</name>
    <message>
        <source>Restore Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring from a backup replaces your current data including all edits, metadata, cataloged folders, albums, presets, sync settings and extras with those stored in the backup. This can not be cancelled or undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a Backup to Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varnel Backup (*.%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXRetouchToolCtrlrBase2</name>
    <message>
        <source>The stroke covers the whole photo, so there is nothing around it to heal it from. Make the brush smaller or zoom in, and stroke again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXRetouchToolCtrlrClone2</name>
    <message>
        <source>The clone brush requires an anchor point. Please (Alt-click) to select an anchor point first.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXSendToAddAsLayerDlg</name>
    <message>
        <source>You have a file open in Stratix already. Do you want to add 
 this photo as a layer, or open it as a new photo?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add as Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Do you want to add this photo as a layer, or open it as a new photo?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXSendToExternalAppDlg</name>
    <message>
        <source>What to Edit</source>
        <translation>編集する対象</translation>
    </message>
    <message>
        <source>Edit a Copy with Settings Applied</source>
        <translation>設定を適用したコピーを編集</translation>
    </message>
    <message>
        <source>Applies any settings and edits to a copy of the photo.</source>
        <translation>すべての設定と編集を写真のコピーに適用します。</translation>
    </message>
    <message>
        <source>Edit Original</source>
        <translation>オリジナルを編集</translation>
    </message>
    <message>
        <source>Edit the original photo.  All setting and edits will be reset.</source>
        <translation>元の写真を編集します。すべての設定と編集はリセットされます。</translation>
    </message>
    <message>
        <source>Copy Options</source>
        <translation>コピーのオプション</translation>
    </message>
    <message>
        <source>File Format</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation>カラースペース</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>ビット数</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>Don&apos;t ask me again</source>
        <translation>今後確認しない</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Edit a Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit In </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8-bit</source>
        <translation>8 bit</translation>
    </message>
    <message>
        <source>16-bit</source>
        <translation>16 bit</translation>
    </message>
    <message>
        <source>pixels/inch</source>
        <translation>pixel/inch</translation>
    </message>
    <message>
        <source>pixels/cm</source>
        <translation>pixel/cm</translation>
    </message>
    <message>
        <source>Import Color Profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop (Supports Layers)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF (No Layers)</source>
        <translation>TIFF (レイヤーなし)</translation>
    </message>
    <message>
        <source>JPEG (No Layers)</source>
        <translation>JPEG (レイヤーなし)</translation>
    </message>
    <message>
        <source>Import Color Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Profiles (*.icc *.icm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a color profile that can be read.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXServicesBridgeFileOpServiceDelegate</name>
    <message>
        <source>Preparing for File Operation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXSettings</name>
    <message>
        <source>Pictures</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXShareJob</name>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>Rendering image...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to share the following images:</source>
        <translation>次の画像を共有できませんでした:</translation>
    </message>
</context>
<context>
    <name>SXShutdownCmd</name>
    <message>
        <source>Shutting Down</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXSidecarUpdateDialog</name>
    <message>
        <source>Update %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changes to this photos&apos;s metadata or settings have been detected in its sidecar file. Do you want to use the settings from the sidecar or update the sidecar file to match the local settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update from Sidecar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Local Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply to All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXSizeUnitComboBox</name>
    <message>
        <source>inches</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>ピクセル</translation>
    </message>
</context>
<context>
    <name>SXSubPresetNames</name>
    <message>
        <source>Black &amp; White</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>Cooling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>比較（暗）</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>比較（明）</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>オレンジ</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tobacco</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Violet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Vignette</source>
        <translation>周辺光量</translation>
    </message>
    <message>
        <source>Strong Vignette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Right</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXSyncControlCenterDlg</name>
    <message>
        <source>Turbo On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turbo Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increases the CPU power used to publish photos to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug Text 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>Label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turbo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploading Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Storage value here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get the IOS app →</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get the Android app →</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Learn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This version is too old to connect to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Internet Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Ready</source>
        <translation>準備未完了</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of Storage Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are running low on storage space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are not logged into %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Uploads Remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 GB of %2 GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXTextToolCtrlr2</name>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Bring Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Backward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish the text being edited first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photo has one text box: there is nothing to move it past</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The box is in front of every other box already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The box is behind every other box already</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXTextWatermarkPane</name>
    <message>
        <source>Text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Your Text Here</source>
        <translation>ここにテキストを入力</translation>
    </message>
    <message>
        <source>Add Token</source>
        <translation>トークンを追加</translation>
    </message>
    <message>
        <source>Font:</source>
        <translation>フォント：</translation>
    </message>
    <message>
        <source>Choose font family</source>
        <translation>フォントファミリーを選択</translation>
    </message>
    <message>
        <source>Bold text</source>
        <translation>太字</translation>
    </message>
    <message>
        <source>Italicize text</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>Underline text</source>
        <translation>下線</translation>
    </message>
    <message>
        <source>Align text left</source>
        <translation>テキストを左揃え</translation>
    </message>
    <message>
        <source>Align text center</source>
        <translation>テキストを中央揃え</translation>
    </message>
    <message>
        <source>Align text right</source>
        <translation>テキストを右揃え</translation>
    </message>
    <message>
        <source>Color Fill</source>
        <translation>塗りつぶし</translation>
    </message>
    <message>
        <source>Appearance:</source>
        <translation>外観：</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Inset</source>
        <translation>余白</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>テキストの色</translation>
    </message>
    <message>
        <source>Fill Color</source>
        <translation>塗りの色</translation>
    </message>
</context>
<context>
    <name>SXTimelapseDlg</name>
    <message>
        <source>Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time-Lapse Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Embedded JPG (Fastest)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HD 720p (1280x720)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HD 1080p (1920x1080)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4K (3840x2160)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4K (4096x2304)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Letterbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>H.264</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ProRes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Detect Camera Movement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce Flicker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW Input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>画質</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process in the Background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Create Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time-Lapse (%1 frames -- %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time-Lapse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXToggleLensCorrectionCmd</name>
    <message>
        <source>Updating Raw Corrections</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finding Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing Cached Entries</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXToolbox</name>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages/lernix.html</source>
        <translation>Pages/lernix.ja.html</translation>
    </message>
    <message>
        <source>Pages/lernix-suite.html</source>
        <translation>Pages/lernix-suite.ja.html</translation>
    </message>
</context>
<context>
    <name>SXTransformOptionsBar2</name>
    <message>
        <source>Scale</source>
        <translation>拡大・縮小</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>回転</translation>
    </message>
    <message>
        <source>W</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>H</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↺ 90°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate 90° left (a quarter turn counter-clockwise)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↻ 90°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate 90° right (a quarter turn clockwise)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill</source>
        <translation>塗りつぶし</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXTreeItem</name>
    <message>
        <source> - Smart Layer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXUndoCmdExportPresetCategory</name>
    <message>
        <source>Textures</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Borders</source>
        <translation>境界線</translation>
    </message>
    <message>
        <source>LUTs</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXUtils</name>
    <message>
        <source>No Export Presets</source>
        <translation>書き出しプリセットなし</translation>
    </message>
    <message>
        <source>Export with Preset</source>
        <translation>プリセットで書き出し</translation>
    </message>
    <message>
        <source>The editable preview for one or more photos is not yet available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The editable preview for one or more photos is not on this machine. Please connect to the internet to get it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Import Color Profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The color profile is not valid (it is not in a RGB color space or corrupt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The error %1 occured while importing the color profile.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera Calibration Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your selection contains a Sync Preview for a photo that is not located on this device. Sync Previews have slightly less%1 fidelity than the original photo it represents, but are good enough for most uses. If you are creating a new file, you may%1 be prompted where to store it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to use Sync Preview Data?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate the selected items?</source>
        <translation>選択した項目を複製しますか?</translation>
    </message>
    <message>
        <source>The selected items are located in a read-only location and cannot be edited. You can make a duplicate instead.</source>
        <translation>選択した項目は読み取り専用の場所にあるため編集できません。代わりに複製を作成できます。</translation>
    </message>
    <message numerus="yes">
        <source>%n Photos Exported.</source>
        <translation>
            <numerusform>%n 枚の写真を書き出しました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>There were %n errors. Press the Show Log button to see the errors.</source>
        <translation>
            <numerusform>%n 件のエラーがありました。[ログを表示] ボタンを押すとエラーを確認できます。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos were written under a new name so that a photo of this %1 was not replaced. The log names each one.</source>
        <translation>
            <numerusform>この処理 (%1) の写真を置き換えないように、%n 枚の写真を新しい名前で書き込みました。各写真はログに記載されています。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SXWatermarkPaneBase</name>
    <message>
        <source>Delete Watermark</source>
        <translation>透かしを削除</translation>
    </message>
</context>
<context>
    <name>SXWelcomeDialog</name>
    <message>
        <source>Welcome</source>
        <translation>ようこそ</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>TXSubViewDeleteFaceCmd</name>
    <message>
        <source>Delete Face</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolAddToolButton</name>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
</context>
<context>
    <name>TessolAdjustableGradientToolButton</name>
    <message>
        <source>Adjustable Gradient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade a local adjustment across the photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolAdjustmentBrushToolButton</name>
    <message>
        <source>Adjustment Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint a local adjustment in or out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolAuthorizeDlg</name>
    <message>
        <source>Sign-In to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to %1 in your web browser and allow access. Then enter the verification code the page shows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Sign-In Page Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No web browser could be opened. Open this address in your browser:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 gave a sign-in address that cannot be opened.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolBackgroundProgressWidget</name>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolBlendMode</name>
    <message>
        <source>Normal</source>
        <translation>通常</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>比較（暗）</translation>
    </message>
    <message>
        <source>Multiply</source>
        <translation>乗算</translation>
    </message>
    <message>
        <source>Color Burn</source>
        <translation>焼き込みカラー</translation>
    </message>
    <message>
        <source>Linear Burn</source>
        <translation>焼き込み（リニア）</translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>比較（明）</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>スクリーン</translation>
    </message>
    <message>
        <source>Color Dodge</source>
        <translation>覆い焼きカラー</translation>
    </message>
    <message>
        <source>Linear Dodge</source>
        <translation>覆い焼き（リニア）</translation>
    </message>
    <message>
        <source>Overlay</source>
        <translation>オーバーレイ</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation>ソフトライト</translation>
    </message>
    <message>
        <source>Hard Light</source>
        <translation>ハードライト</translation>
    </message>
    <message>
        <source>Vivid Light</source>
        <translation>ビビッドライト</translation>
    </message>
    <message>
        <source>Linear Light</source>
        <translation>リニアライト</translation>
    </message>
    <message>
        <source>Pin Light</source>
        <translation>ピンライト</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>差の絶対値</translation>
    </message>
    <message>
        <source>Exclusion</source>
        <translation>除外</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Luminosity</source>
        <translation>輝度</translation>
    </message>
</context>
<context>
    <name>TessolBlendToolButton</name>
    <message>
        <source>Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolBlurBrushToolButton</name>
    <message>
        <source>Blur Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Soften the mask&apos;s edges (double-click: the whole mask)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolBrowseOptionsBar</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to Catalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
</context>
<context>
    <name>TessolBrowserView</name>
    <message>
        <source>(no address)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The page %1 could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page not available</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolBrushModeComboBox</name>
    <message>
        <source>Paint Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolBrushModeSizeOptionsBar</name>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Pressure Adjusts Size</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolCameraCenteringToolButton</name>
    <message>
        <source>Set the Camera Angle</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolCenteringToolButton</name>
    <message>
        <source>Set the Center</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolChiselBrushToolButton</name>
    <message>
        <source>Chisel Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chip away the mask&apos;s fringe (double-click: the whole mask)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolCleanupToolsOptionsBar</name>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>通常</translation>
    </message>
</context>
<context>
    <name>TessolCloneStampToolButton</name>
    <message>
        <source>Clone Stamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint with pixels from another part of the photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolCopyToolButton</name>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
</context>
<context>
    <name>TessolCropOptionsBar</name>
    <message>
        <source>Freeform</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>ピクセル</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>percent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pixels/inch</source>
        <translation>pixel/inch</translation>
    </message>
    <message>
        <source>pixels/cm</source>
        <translation>pixel/cm</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>水平補正</translation>
    </message>
    <message>
        <source>Straighten angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>H</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolCropToolButton</name>
    <message>
        <source>Crop Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crop and straighten the photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolCurvesWidget</name>
    <message>
        <source>RGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>The channel the curve changes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolCustomSizesDialog</name>
    <message>
        <source>Custom Sizes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Units</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Custom %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolDeleteToolButton</name>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
</context>
<context>
    <name>TessolDisplayModeToolButton</name>
    <message>
        <source>Single View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side by Side (Horizontal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Split (Horizontal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side by Side (Vertical)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Split (Vertical)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display mode</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolDropperToolButton</name>
    <message>
        <source>Pick a Color</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolEraskoToolButton</name>
    <message>
        <source>Erase Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint objects out of the photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolErrorDialog</name>
    <message>
        <source>%1

Error: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolFilterBrowser</name>
    <message>
        <source>No filters</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolFilterInfoPane</name>
    <message>
        <source>Keywords: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolGroupButtonsWidget</name>
    <message>
        <source>Layers</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolHealingBrushToolButton</name>
    <message>
        <source>Healing Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint with pixels from another part, blended in</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolInfoNavigator</name>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>カメラ</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>レンズ</translation>
    </message>
    <message>
        <source>Captured</source>
        <translation>撮影日時</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>場所</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>Shutter</source>
        <translation>シャッター速度</translation>
    </message>
    <message>
        <source>Aperture</source>
        <translation>絞り値</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>寸法</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>プロファイル</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>ファイルサイズ</translation>
    </message>
    <message>
        <source>Liked</source>
        <translation>いいね</translation>
    </message>
    <message>
        <source>Disliked</source>
        <translation>よくない</translation>
    </message>
    <message>
        <source>Rejected</source>
        <translation>除外</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolLightSourceCenteringToolButton</name>
    <message>
        <source>Set the Light Source</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolLikeDislikeWidget</name>
    <message>
        <source>Dislike</source>
        <translation>よくない</translation>
    </message>
    <message>
        <source>Like</source>
        <translation>いいね</translation>
    </message>
</context>
<context>
    <name>TessolLineMaskToolButton</name>
    <message>
        <source>Line Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask along lines you click</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolMaskPreviewToolButton</name>
    <message>
        <source>Show mask</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolMaskToolButton</name>
    <message>
        <source>Masking Options</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolMaskingBrushOptionsBar</name>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Feather</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Flow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>角度</translation>
    </message>
    <message>
        <source>Spacing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smart Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transition</source>
        <translation>トランジション</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure Adjusts Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure Adjusts Opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反転</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
</context>
<context>
    <name>TessolMaskingBrushToolButton</name>
    <message>
        <source>Masking Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint the layer&apos;s mask in or out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolMaskingBugOptionsBar</name>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Vignette</source>
        <translation>周辺光量</translation>
    </message>
    <message>
        <source>Strong Vignette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mirrored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ellipse Inside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ellipse Outside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Feather</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>Color Range</source>
        <translation>色域指定</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Stamp</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolMaskingBugToolButton</name>
    <message>
        <source>Masking Bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask the layer with a shape you drag</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolMergeToolButton</name>
    <message>
        <source>Merge</source>
        <translation>結合</translation>
    </message>
</context>
<context>
    <name>TessolMessageBox</name>
    <message>
        <source>Don&apos;t show this again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolMetaDataBlockSelectionPane</name>
    <message>
        <source>Keywords</source>
        <translation>キーワード</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>レーティング</translation>
    </message>
    <message>
        <source>Label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creator and Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPS and User Comments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolModalFrame</name>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>TessolMoveToolButton</name>
    <message>
        <source>Transform Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move, scale and rotate the layer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolNDCategorySelectDialog</name>
    <message>
        <source>New Category...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>A category needs to be chosen before continuing.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolNDPasteSettingsDialog</name>
    <message>
        <source>Replace the photo&apos;s settings (otherwise the chosen groups are added)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace the photos&apos; settings (otherwise the chosen groups are added)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Settings</source>
        <translation>設定をペースト</translation>
    </message>
    <message>
        <source>Settings to paste onto the photo:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings to paste onto the selected photos:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
</context>
<context>
    <name>TessolNDPresetDialogs</name>
    <message>
        <source>The category name is not valid. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A category needs to be created or chosen before continuing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The category &apos;%1&apos; could not be created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category Name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolNDSavePresetDialog</name>
    <message>
        <source>New Category...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Preset Name</source>
        <translation>プリセット名</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>A category needs to be created or chosen before continuing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A preset named &apos;%1&apos; already exists in the category &apos;%2&apos;. Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A preset named &apos;%1&apos; already exists in the category &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolNDUpdatePresetDialog</name>
    <message>
        <source>Update Preset</source>
        <translation>プリセットを更新</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Update the preset &apos;%1&apos; with the current settings?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolNavigatorLoupeControlsWidget</name>
    <message>
        <source>Fit</source>
        <translation>全体表示</translation>
    </message>
    <message>
        <source>100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipping</source>
        <translation>クリッピング</translation>
    </message>
    <message>
        <source>Display Settings</source>
        <translation>表示設定</translation>
    </message>
</context>
<context>
    <name>TessolNavigatorLoupeHeader</name>
    <message>
        <source>Navigator</source>
        <translation>ナビゲーター</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>ヒストグラム</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>History</source>
        <translation>ヒストリー</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>復帰</translation>
    </message>
</context>
<context>
    <name>TessolPaletteToolButton</name>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolPanToolButton</name>
    <message>
        <source>Pan Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move the view</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolPane</name>
    <message>
        <source>Turn on or off</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolPaneControlsWidget</name>
    <message>
        <source>Turn on or off</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolPortraitToolButton</name>
    <message>
        <source>Portrait Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint a portrait adjustment in or out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolPresetBrowser</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>サムネール</translation>
    </message>
    <message>
        <source>List</source>
        <translation>リスト</translation>
    </message>
    <message>
        <source>No presets</source>
        <translation>プリセットがありません</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>How strongly the photo&apos;s edits show (master opacity)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
</context>
<context>
    <name>TessolPresetBrowserFacade</name>
    <message>
        <source>Delete Preset</source>
        <translation>プリセットを削除</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the preset &apos;%1&apos;? This can not be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>プリセット名を変更</translation>
    </message>
    <message>
        <source>Preset Name</source>
        <translation>プリセット名</translation>
    </message>
    <message>
        <source>Could not rename preset. The preset name &apos;%1&apos; is not valid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not rename preset. The preset name &apos;%1&apos; already exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply Preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Preset with Current Settings</source>
        <translation>現在の設定でプリセットを更新</translation>
    </message>
    <message>
        <source>Rename Preset...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Category...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Presets...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Category</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolPreviewOriginalButton</name>
    <message>
        <source>Preview</source>
        <translation>プレビュー</translation>
    </message>
</context>
<context>
    <name>TessolQuickMaskOptionsBar2</name>
    <message>
        <source>Show HUD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refine Edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overlay</source>
        <translation>オーバーレイ</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>TessolQuickMaskToolButton</name>
    <message>
        <source>Quick Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask by painting over what to keep</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolQuickViewBrowser</name>
    <message>
        <source>Quick View Browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
</context>
<context>
    <name>TessolRefineBrushToolButton</name>
    <message>
        <source>Refine Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refine the mask&apos;s edges</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolResetToolButton</name>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
</context>
<context>
    <name>TessolRetouchBrushOptionsBar</name>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Feather</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Pressure Adjusts Size</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolRetouchToolButton</name>
    <message>
        <source>Retouch Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove blemishes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolSearchEdit</name>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
</context>
<context>
    <name>TessolSmartLayerToolButton</name>
    <message>
        <source>Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolSoftProofToolButton</name>
    <message>
        <source>Soft proof</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolSortComboBox</name>
    <message>
        <source>Filename</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>Capture Date</source>
        <translation>撮影日時</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>変更日</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>レーティング</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>ファイルサイズ</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Sort order</source>
        <translation>並べ替え順序</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
</context>
<context>
    <name>TessolTextToolButton</name>
    <message>
        <source>Text Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add text to the photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolTextToolOptionsBar</name>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font size in points (one point is one pixel of the photo)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>U</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Underline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line spacing (1 is single)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Character spacing: the percentage of each character&apos;s width added after it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alignment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill the box&apos;s background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick the background color from the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Duplicate the selected text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Delete the selected text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>テキストの色</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolToolOptionsBar</name>
    <message>
        <source>More options</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolTransformButtons</name>
    <message>
        <source>Rotate a quarter turn counter-clockwise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate a quarter turn clockwise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip horizontally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip vertically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill the frame</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolViewModeWidget</name>
    <message>
        <source>Grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Filmstrip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比較</translation>
    </message>
    <message>
        <source>Map</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolZoomToolButton</name>
    <message>
        <source>Zoom Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom and pan the view (double-click: actual pixels)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TileWarningDialog</name>
    <message>
        <source>When using tiling do not use the borderless printing option on your printer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This may result in gaps in your mosaic. If you want borderless prints, use a larger paper size and trim the edges manually. See the user guide for more details.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXBatchSaveDlg</name>
    <message>
        <source>PSD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portrait Batch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos to Retouch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the Portraits In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include sub-folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCategoryAndPresetModelForCameras</name>
    <message>
        <source>Varnel Default</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreDeleteStyleDialog</name>
    <message>
        <source>Delete %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected %1? This can not be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> - Select %1 to Delete - </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source> - Select Style to Delete - </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected style? This can not be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
</context>
<context>
    <name>VXCoreSaveStyleDialog</name>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Save Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A %1 name cannot contain any of these characters: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 &apos;%2&apos; already exists. Please enter another name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a %1 name.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackCmd</name>
    <message>
        <source>Line Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refine Brush Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>切り抜き</translation>
    </message>
    <message>
        <source>Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Composite Curve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red Curve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green Curve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue Curve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Curves</source>
        <translation>トーンカーブ</translation>
    </message>
    <message>
        <source>Auto Tone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kelvin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>レンズ</translation>
    </message>
    <message>
        <source>Apply Keystone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform Shift &amp; Rise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert Mask</source>
        <translation>マスクを反転</translation>
    </message>
    <message>
        <source>Luminosity Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Mask</source>
        <translation>マスクをペースト</translation>
    </message>
    <message>
        <source>Reset Mask</source>
        <translation>マスクをリセット</translation>
    </message>
    <message>
        <source>AI Quick Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blur Brush Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chisel Brush Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask Brush Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blur Entire Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chisel Entire Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask Bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Range Tolerance %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Skin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Eyes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Mouth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade Edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift Edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Sky Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackCmdBundleChange</name>
    <message>
        <source>Resize Canvas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text Move</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackConfig</name>
    <message>
        <source>Updating Photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating Masks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating Retouch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reducing Noise</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackOptionsWidget</name>
    <message>
        <source>Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Adjust the opacity or strength of the layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blending Options:</source>
        <translation>描画オプション:</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the layer blending mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to select a color you wish to limit the filter to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply To:</source>
        <translation>適用先:</translation>
    </message>
    <message>
        <source>Limit the filter to certain color or tonal ranges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Reds</source>
        <translation>レッド系</translation>
    </message>
    <message>
        <source>Greens</source>
        <translation>グリーン系</translation>
    </message>
    <message>
        <source>Blues</source>
        <translation>ブルー系</translation>
    </message>
    <message>
        <source>Magentas</source>
        <translation>マゼンタ系</translation>
    </message>
    <message>
        <source>Cyans</source>
        <translation>シアン系</translation>
    </message>
    <message>
        <source>Yellows</source>
        <translation>イエロー系</translation>
    </message>
    <message>
        <source>Flesh Colors</source>
        <translation>肌色</translation>
    </message>
    <message>
        <source>Vivid Colors</source>
        <translation>鮮やかな色</translation>
    </message>
    <message>
        <source>Neutrals</source>
        <translation>ニュートラル系</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Adjust the range of the color or tone to apply to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce the filter effect from the highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce the filter effect from the shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skin</source>
        <translation>肌</translation>
    </message>
    <message>
        <source>Reduce the filter effect from the skin colors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Reset the Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反転</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Lumen</source>
        <translation>Lumen</translation>
    </message>
    <message>
        <source>View</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>Density</source>
        <translation>濃度</translation>
    </message>
    <message>
        <source>Adjust the density or darkness of the mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feather</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>Adjust the softness of the mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Levels</source>
        <translation>レベル補正</translation>
    </message>
    <message>
        <source>Adjust the levels of the mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window</source>
        <translation>ウィンドウ</translation>
    </message>
    <message>
        <source>Adjust the window of the mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Range</source>
        <translation>色域指定</translation>
    </message>
    <message>
        <source>Allows you to adjust color range selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to select a color used as a mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a color used as a mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust color range selection precision </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPane</name>
    <message>
        <source>Border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Filter Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Filter Color 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sky Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Highlight Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Shadow Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight Color Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadow Color Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texture Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Colorize Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>--- My Textures ---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--- My Borders ---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--- My LUTs ---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--- My Sun Flares ---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--- My Skys ---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset %1</source>
        <translation>%1 をリセット</translation>
    </message>
    <message>
        <source>Name Changed from %1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blending Options Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Mask Levels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Mask Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask Color %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Range On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Range Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style With Current Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save New Style...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete a Style...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would you like to update the %1 style with the current settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneAdjustment</name>
    <message>
        <source>Adjustment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>比較（明）</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>比較（暗）</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone:</source>
        <translation>トーン:</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出</translation>
    </message>
    <message>
        <source>Adjust the overall exposure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Adjust the overall contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Recover details in bright highlights like clouds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Reveal the details in the deep shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>カラー:</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>色温度</translation>
    </message>
    <message>
        <source>Adjust the warmth or coolness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>色かぶり補正</translation>
    </message>
    <message>
        <source>Adjust the green to magenta tint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the vibrance of the selected color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint with Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allows you to paint with a color. Handy for changing the color of an object or smoothing skin.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to select a color to paint with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the color to paint with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the paint mode. Solid is opaque paint. Replace changes the color only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Solid Paint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace Color</source>
        <translation>色の置き換え</translation>
    </message>
    <message>
        <source>Detail:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Structure</source>
        <translation>ストラクチャ</translation>
    </message>
    <message>
        <source>Increase the small details or local contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add or reduce noise or film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Legacy Version</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneAdjustmentRaw</name>
    <message>
        <source>Adjustment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>比較（明）</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>比較（暗）</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone:</source>
        <translation>トーン:</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出</translation>
    </message>
    <message>
        <source>Makes your photo lighter or darker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Increase or decrease the global contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Darkens the highlights to recover detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <source>Increase or decrease the midtones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Lightens the shadows to reveal detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whites</source>
        <translation>白レベル</translation>
    </message>
    <message>
        <source>Adjust the white point to increase highlights </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blacks</source>
        <translation>黒レベル</translation>
    </message>
    <message>
        <source>Adjust the black point to increase shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Structure</source>
        <translation>ストラクチャ</translation>
    </message>
    <message>
        <source>Adjust small details or local contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Haze</source>
        <translation>かすみ</translation>
    </message>
    <message>
        <source>Reduces or enhances haze and fog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add or reduce noise or film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>カラー:</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>色温度</translation>
    </message>
    <message>
        <source>Adjust the warmth or coolness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>色かぶり補正</translation>
    </message>
    <message>
        <source>Adjust the green to magenta tint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the vibrance of the selected color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paint with Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to select a color to paint with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the paint mode. Solid is opaque paint. Replace changes the color only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Solid Paint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace Color</source>
        <translation>色の置き換え</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>クラシック</translation>
    </message>
    <message>
        <source>Paint Color</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneAntique</name>
    <message>
        <source>Antique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Neutral Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warm Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cool Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Select the color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the overall brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade</source>
        <translation>フェード</translation>
    </message>
    <message>
        <source>Adds fade to the image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjusts the underlying saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film Grain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Add film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Adjust the size of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneBleachBypass</name>
    <message>
        <source>Bleach Bypass</source>
        <translation>銀残し</translation>
    </message>
    <message>
        <source>The classic bleach bypass look</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A lighter bleach bypass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A darker, moodier bleach bypass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A strong, gritty bleach bypass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>How strongly the look is applied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Lightens or darkens the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Increases or decreases the contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Brings out the fine detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adds or removes colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>色かぶり補正</translation>
    </message>
    <message>
        <source>The colour the photo is tinted with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick the tint colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>Turns the tint&apos;s hue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint Amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How strongly the photo is tinted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneBlur</name>
    <message>
        <source>Blur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select normal or gaussian blur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a radial blur that zooms from the center </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a motion blur that looks like the camera or subject was moving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select surface blur to simplify the image but maintain the edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Gaussian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Motion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Radial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Box</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the blur amount or strength</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the quality or graininess of the blur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>距離</translation>
    </message>
    <message>
        <source>Set how far the blur streaks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>角度</translation>
    </message>
    <message>
        <source>Set the direction of the motion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>スムージング</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>画質</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Set blur threshold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the radial blur center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center Changed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneChannelMixer</name>
    <message>
        <source>Channel Mixer</source>
        <translation>チャンネルミキサー</translation>
    </message>
    <message>
        <source>Swaps red and blue for a false-colour infrared look</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A black and white infrared look: green foliage turns bright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deepens blue skies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The output channel the sliders make</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>How much of the red source goes into the output channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How much of the green source goes into the output channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How much of the blue source goes into the output channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Constant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lightens or darkens the output channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset %1</source>
        <translation>%1 をリセット</translation>
    </message>
    <message>
        <source>%1 Channel %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneColorAdjustment</name>
    <message>
        <source>Adjust Hue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>オレンジ</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Aqua</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>パープル</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation>色調整</translation>
    </message>
    <message>
        <source>Infrared</source>
        <translation>赤外線</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Fine-tune the selected color&apos;s range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>Adjust the hue shift of the selected color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the intensity of the selected color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the brightness of the selected color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click on a color in the photo and drag left or right to adjust it</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneColorBalance</name>
    <message>
        <source>Color Balance</source>
        <translation>カラーバランス</translation>
    </message>
    <message>
        <source>Warm highlights over cool shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pink highlights over green shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sea-green shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>The tint of the range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>The hue of the tint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>How strongly the range is tinted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Lightens or darkens the range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset %1</source>
        <translation>%1 をリセット</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneColorEnhancer</name>
    <message>
        <source>Color Enhancer</source>
        <translation>カラー強調</translation>
    </message>
    <message>
        <source>Auto Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fall Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sky Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desert Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Foliage Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click on an area that should be gray to remove a color cast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a white balance preset to reduce a color cast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>色温度</translation>
    </message>
    <message>
        <source>Adjust the warmth or coolness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>色かぶり補正</translation>
    </message>
    <message>
        <source>Adjust the green to magenta tint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>Adjust the vibrance of the selected color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce Vibrance on Skin</source>
        <translation>肌の自然な彩度を下げる</translation>
    </message>
    <message>
        <source>Reduce the effect of vibrance on the skin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purity:</source>
        <translation>純度:</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Reduce the color in the highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Reduce the color in the shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto On</source>
        <translation>自動オン</translation>
    </message>
    <message>
        <source>Auto Off</source>
        <translation>自動オフ</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>As Shot</source>
        <translation>撮影時の設定</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Daylight</source>
        <translation>昼光</translation>
    </message>
    <message>
        <source>Cloudy</source>
        <translation>曇天</translation>
    </message>
    <message>
        <source>Shade</source>
        <translation>日陰</translation>
    </message>
    <message>
        <source>Tungsten</source>
        <translation>白熱灯</translation>
    </message>
    <message>
        <source>Fluorescent</source>
        <translation>蛍光灯</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>フラッシュ</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneColorTable</name>
    <message>
        <source>LUTs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blues Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aachen Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Campari Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeless Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Branagh Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUT:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Extras Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>Select the color LUT category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the color LUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Adjust the overall contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneColorTone</name>
    <message>
        <source>Tone &amp; Color</source>
        <translation>トーンとカラー</translation>
    </message>
    <message>
        <source>Camera Profile:</source>
        <translation>カメラプロファイル:</translation>
    </message>
    <message>
        <source>Varnel Standard</source>
        <translation>Varnel Standard</translation>
    </message>
    <message>
        <source>Applies camera looks/profiles to adjust your photo for different genres or film simulations based on your camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone:</source>
        <translation>トーン:</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>マニュアル</translation>
    </message>
    <message>
        <source>AI Match</source>
        <translation>AI マッチ</translation>
    </message>
    <message>
        <source>Looks like the back of the camera by matching the embedded preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AI Auto</source>
        <translation>AI 自動</translation>
    </message>
    <message>
        <source>Intelligently adjusts the Tone controls for a pleasant appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Adjust the auto tone amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出</translation>
    </message>
    <message>
        <source>Makes your photo lighter or darker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Increase or decrease the global contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Darkens the highlights to recover detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <source>Increase or decrease the midtones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Lightens the shadows to reveal detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whites</source>
        <translation>白レベル</translation>
    </message>
    <message>
        <source>Adjust the white point to increase highlights </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blacks</source>
        <translation>黒レベル</translation>
    </message>
    <message>
        <source>Adjust the black point to increase shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recover Highlight Hue</source>
        <translation>ハイライトの色相を復元</translation>
    </message>
    <message>
        <source>Attempts to bring the color back in overexposed highlights when you reduce the highlights slider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Structure</source>
        <translation>ストラクチャ</translation>
    </message>
    <message>
        <source>Adjust small details or local contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Haze</source>
        <translation>かすみ</translation>
    </message>
    <message>
        <source>Reduces or enhances haze and fog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click on an area that should be gray to remove a color cast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>カラー:</translation>
    </message>
    <message>
        <source>°K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a white balance preset to reduce a color cast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>色温度</translation>
    </message>
    <message>
        <source>Adjust the warmth or coolness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>色かぶり補正</translation>
    </message>
    <message>
        <source>Adjust the green to magenta tint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>Adjust the vibrance of the selected color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce Vibrance on Skin</source>
        <translation>肌の自然な彩度を下げる</translation>
    </message>
    <message>
        <source>Reduce the effect of vibrance on the skin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purity:</source>
        <translation>純度:</translation>
    </message>
    <message>
        <source>Reduces the color saturation of the highlights to remove a color cast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduces the color saturation of the shadows to remove a color cast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purity Highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purity Shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto On</source>
        <translation>自動オン</translation>
    </message>
    <message>
        <source>Auto Off</source>
        <translation>自動オフ</translation>
    </message>
    <message>
        <source>Linear Raw</source>
        <translation>リニア RAW</translation>
    </message>
    <message>
        <source>Color Profiles (*.icc *.icm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The color profile is not valid (it is not in a RGB color space or corrupt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The color profile is not for input or display.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The error %1 occured while importing the color profile.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Tone - Fade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Activated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import...</source>
        <translation>読み込み...</translation>
    </message>
    <message>
        <source>Neutral</source>
        <translation>ニュートラル</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation>ビビッド</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>風景</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>ポートレート</translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation>モノクロ</translation>
    </message>
    <message>
        <source>Camera %1</source>
        <translation>カメラ %1</translation>
    </message>
    <message>
        <source>As Shot</source>
        <translation>撮影時の設定</translation>
    </message>
    <message>
        <source>Daylight</source>
        <translation>昼光</translation>
    </message>
    <message>
        <source>Cloudy</source>
        <translation>曇天</translation>
    </message>
    <message>
        <source>Shade</source>
        <translation>日陰</translation>
    </message>
    <message>
        <source>Tungsten</source>
        <translation>白熱灯</translation>
    </message>
    <message>
        <source>Fluorescent</source>
        <translation>蛍光灯</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>フラッシュ</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneCrossProcess</name>
    <message>
        <source>Cross Process</source>
        <translation>クロスプロセス</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Select the color style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the color amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the overall brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Adjust the overall contrast of the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the underlying saturation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneCurves</name>
    <message>
        <source>Curves</source>
        <translation>トーンカーブ</translation>
    </message>
    <message>
        <source>Set the style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneDetails</name>
    <message>
        <source>Details</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>クラシック</translation>
    </message>
    <message>
        <source>Classic noise reduction and sharpening from the original Lumora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AI based demosaicing, noise reduction, and sharpening brings out the best in your high-noise photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noise Reduction:</source>
        <translation>ノイズ軽減:</translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished">バージョン</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>輝度</translation>
    </message>
    <message>
        <source>Adjusts the amount of noise reduction to the luminance or detail.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Adjusts the radius of noise reduction in the luminance.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Adjusts the amount of noise reduction to the colors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjusts the radius of noise reduction in the colors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Hot Pixels</source>
        <translation>ホットピクセルを除去</translation>
    </message>
    <message>
        <source>Sharpening:</source>
        <translation>シャープ:</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the amount of the sharpening.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Controls the threshold mask to reduce sharpening on areas of low detail.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust</source>
        <translation>調整</translation>
    </message>
    <message>
        <source>Auto On</source>
        <translation>自動オン</translation>
    </message>
    <message>
        <source>Adjusts the amount of noise reduction in the luminance or detail. Adjust until smooth areas show no noise.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enhance Detail</source>
        <translation>ディテールを強調</translation>
    </message>
    <message>
        <source>Adjusts the amount of detail. Adjust to personal taste.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjusts the amount of noise reduction in the color. Generally, 100 is recommended.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retouching will not be visible while adjusting</source>
        <translation>調整中はレタッチが表示されません</translation>
    </message>
    <message>
        <source>Set the sharpening amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controls the amount of small details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focuses sharpening on just the edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumniance Detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Off</source>
        <translation>自動オフ</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Classic Noise Reduction</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneDynamicContrast</name>
    <message>
        <source>Dynamic Contrast</source>
        <translation>ダイナミックコントラスト</translation>
    </message>
    <message>
        <source>Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surreal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Soft</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dynamic Contrast:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone:</source>
        <translation>トーン:</translation>
    </message>
    <message>
        <source>Small</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjusts the small contrast areas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>Adjusts the medium contrast areas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjusts the large contrast areas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Recover details in the bright highlights like clouds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Reveal details in the deep shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whites</source>
        <translation>白レベル</translation>
    </message>
    <message>
        <source>Set the amount of pure white</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blacks</source>
        <translation>黒レベル</translation>
    </message>
    <message>
        <source>Set the amount of pure black</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>Adjusts the vibrance of muted colors</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneEmpty</name>
    <message>
        <source>Empty</source>
        <translation>空</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneFilmGrain</name>
    <message>
        <source>Flim Grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subtle Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moderate Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strong Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Select a film type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the amount of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the size of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneGlow</name>
    <message>
        <source>Glow</source>
        <translation>グロー</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>通常</translation>
    </message>
    <message>
        <source>Lighter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Darker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the glow amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Halo</source>
        <translation>ハロー</translation>
    </message>
    <message>
        <source>Set the glow halo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the glow mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>比較（明）</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>比較（暗）</translation>
    </message>
    <message>
        <source>Multiply</source>
        <translation>乗算</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>スクリーン</translation>
    </message>
    <message>
        <source>Overlay</source>
        <translation>オーバーレイ</translation>
    </message>
    <message>
        <source>Overlay Strong</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Softlight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Softlight Strong</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneGrunge</name>
    <message>
        <source>Grunge</source>
        <translation>グランジ</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>通常</translation>
    </message>
    <message>
        <source>Lighter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Darker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strong</source>
        <translation>強め</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the amount of grunge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the overall brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjusts the underlying saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Adjust the amount of detail enhancement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Glow:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a glow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the style or blending mode of the glow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film Grain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Adjust the size of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneHDRLook</name>
    <message>
        <source>HDR Look</source>
        <translation>HDR 風</translation>
    </message>
    <message>
        <source>Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surreal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Glow</source>
        <translation>グロー</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compresses the tonal scale to reveal highlight and shadow detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Enhances the small details by increasing the micro contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clarity</source>
        <translation>明瞭度</translation>
    </message>
    <message>
        <source>Increase the clarity or global contrast </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Recover details in the bright highlights like clouds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Reveal details in the deep shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>Adjusts the vibrance of muted colors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a bright glow </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grunge</source>
        <translation>グランジ</translation>
    </message>
    <message>
        <source>Add a dark, gritty look</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneLayer</name>
    <message>
        <source>Layer</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Show or hide the layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer mask (off)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneLayerButtonsWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Add layer</source>
        <translation>レイヤーを追加</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Duplicate layer</source>
        <translation>レイヤーを複製</translation>
    </message>
    <message>
        <source>Fill</source>
        <translation>塗りつぶし</translation>
    </message>
    <message>
        <source>Add Color Fill Layer</source>
        <translation>べた塗りレイヤーを追加</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>結合</translation>
    </message>
    <message>
        <source>Merge layer</source>
        <translation>レイヤーを結合</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Delete layer (delete)</source>
        <translation>レイヤーを削除 (Delete)</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneLayerCtrlr</name>
    <message>
        <source>Not possible for the selected layer now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer</source>
        <translation>レイヤー</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneLensBlur</name>
    <message>
        <source>Lens Blur</source>
        <translation>レンズぼかし</translation>
    </message>
    <message>
        <source>Tilt Shift</source>
        <translation>ティルトシフト</translation>
    </message>
    <message>
        <source>Sides</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Round</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aperture:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the blur amount or strength</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Optic Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the quality or creaminess of the blurred area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sets the number of blades in the lens aperture. This changes the shape of the bokeh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Curvature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sets the curvature of the aperture blades. This changes the shape of the bokeh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blooming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sets how bright the highlight bokeh is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the overall brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Adjusts the overall contrast of the image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adds simulated film grain to match the structure of the blurred region to the sharp region</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneLensFlare</name>
    <message>
        <source>Lens Flare</source>
        <translation>逆光</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>縦</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>横</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Select the lens flare style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SunSpot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Make the lens flare lighter or darker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rays</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make the lens flare bigger or smaller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Use this tool to set the center of the light source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use this tool to set the camera angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Rings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the glare rings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tint:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Select a color style to change the color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make the color style change stronger or weaker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>自然な彩度</translation>
    </message>
    <message>
        <source>Makes the image more or less vibrant or saturated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade</source>
        <translation>フェード</translation>
    </message>
    <message>
        <source>Lightens the shadows for a faded matte look</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blooming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increases the brightest highlights to appear overexposed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera Changed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneNoiseReduction</name>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Reds</source>
        <translation>レッド系</translation>
    </message>
    <message>
        <source>Greens</source>
        <translation>グリーン系</translation>
    </message>
    <message>
        <source>Blues</source>
        <translation>ブルー系</translation>
    </message>
    <message>
        <source>Magentas</source>
        <translation>マゼンタ系</translation>
    </message>
    <message>
        <source>Cyans</source>
        <translation>シアン系</translation>
    </message>
    <message>
        <source>Yellows</source>
        <translation>イエロー系</translation>
    </message>
    <message>
        <source>Flesh Colors</source>
        <translation>肌色</translation>
    </message>
    <message>
        <source>Vivid Colors</source>
        <translation>鮮やかな色</translation>
    </message>
    <message>
        <source>Neutrals</source>
        <translation>ニュートラル系</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>ノイズ軽減</translation>
    </message>
    <message>
        <source>Subtle Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strong Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue Sky Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>輝度</translation>
    </message>
    <message>
        <source>Adjust the amount of noise reduction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Adjust the amount of color smoothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Adjust the detail preservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Adjust the range or fuzziness of the selection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit the Noise Reduction to a specific color or tonal range.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply to Custom</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneOverallSettings</name>
    <message>
        <source>Overall Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Adjusts the opacity of the combined filter stack</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Add Adjustment</source>
        <translation>補正を追加</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>フィルター</translation>
    </message>
    <message>
        <source>Reset All</source>
        <translation>すべてリセット</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the layer blending mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to select a color you wish to limit the filter to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply To:</source>
        <translation>適用先:</translation>
    </message>
    <message>
        <source>Limit the filter to certain color or tonal ranges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Adjust the range of the color or tone to apply to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce the filter effect from the highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce the filter effect from the shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skin</source>
        <translation>肌</translation>
    </message>
    <message>
        <source>Reduce the filter effect from the skin colors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Reset the Blending Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反転</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>Add Filter</source>
        <translation>フィルターを追加</translation>
    </message>
    <message>
        <source>Reset </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Midtones</source>
        <translation>中間調</translation>
    </message>
    <message>
        <source>Reds</source>
        <translation>レッド系</translation>
    </message>
    <message>
        <source>Greens</source>
        <translation>グリーン系</translation>
    </message>
    <message>
        <source>Blues</source>
        <translation>ブルー系</translation>
    </message>
    <message>
        <source>Magentas</source>
        <translation>マゼンタ系</translation>
    </message>
    <message>
        <source>Cyans</source>
        <translation>シアン系</translation>
    </message>
    <message>
        <source>Yellows</source>
        <translation>イエロー系</translation>
    </message>
    <message>
        <source>Flesh Colors</source>
        <translation>肌色</translation>
    </message>
    <message>
        <source>Vivid Colors</source>
        <translation>鮮やかな色</translation>
    </message>
    <message>
        <source>Neutrals</source>
        <translation>ニュートラル系</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPanePhotoFilter</name>
    <message>
        <source>Photo Filter</source>
        <translation>写真フィルター</translation>
    </message>
    <message>
        <source>85 Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ND Grad Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warm Cool Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the filter type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Select the filter color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap the color order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>Set the color hue angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the filter amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter Color 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the color 2 hue angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation of the selected color range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polarizer</source>
        <translation>偏光フィルター</translation>
    </message>
    <message>
        <source>Increase the use of the polarizer filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the filter mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>距離</translation>
    </message>
    <message>
        <source>Adjust the distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>回転</translation>
    </message>
    <message>
        <source>Adjust the filter rotation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transition</source>
        <translation>トランジション</translation>
    </message>
    <message>
        <source>Adjust the transition hardness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Adjust the size of the center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply the filter to the center or edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color 1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>カラー:</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPanePositionData</name>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Bottom Half Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom Half Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom Third Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom Third Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom Two Thirds Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom Two Thirds Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Half Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Half Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Third Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Third Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Two Thirds Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Two Thirds Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Half Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Half Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Third Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Third Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Two Thirds Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Two Thirds Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Half Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Half Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Third Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Third Slow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Two Thirds Fast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Two Thirds Slow</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneReplaceColor</name>
    <message>
        <source>Replace Color</source>
        <translation>色の置き換え</translation>
    </message>
    <message>
        <source>Select yellow-hues and turns them green. Good for making grass greener</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select yellow-hues and turns them red. Good for enhancing fall foliage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select blue-hues and turns them purple. Good for cameras with low purple sensitivity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select brown-hues and turns them blue. Good for muddy water</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the color range to changeColor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Adjusts the range of similar colors to change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Color Change:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>Adjust the hue or color to replace with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation of the color to replace with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the brightness of the color to replace with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Hue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Brightness</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneSharpening</name>
    <message>
        <source>Sharpening</source>
        <translation>シャープ</translation>
    </message>
    <message>
        <source>Fix Focus Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Set the sharpening type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>High Pass</source>
        <translation>ハイパス</translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsharp Mask</source>
        <translation>アンシャープマスク</translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Halo</source>
        <translation>ハロー</translation>
    </message>
    <message>
        <source>Set the sharpening radius</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the sharpening amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Controls the amount of small details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Focuses sharpening on just the edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protect:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Removes the sharpening from the highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Removes the sharpening from the shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skin</source>
        <translation>肌</translation>
    </message>
    <message>
        <source>Removes the sharpening from the skin color ranges</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneSkinRetouching</name>
    <message>
        <source>Skin Retouching</source>
        <translation>肌のレタッチ</translation>
    </message>
    <message>
        <source>A subtle natural retouch that reduces blemishes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduces blemishes and smoothes the skin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heavy smoothing and blemish reduction with reduced shine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blemishes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduces blemishes like acne, pores and fine lines like concealer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>スムージング</translation>
    </message>
    <message>
        <source>Smoothes the skin like foundation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduces shine like powder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evenness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evens out the hue of the skin to reduce red blotches or green shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture a Skin Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skin Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the skin color selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skin Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Adjust the range of the skin color selection</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneSplitTone</name>
    <message>
        <source>Split Tone</source>
        <translation>スプリットトーン</translation>
    </message>
    <message>
        <source>Cool Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oats Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ocean Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teal Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warm Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the highlight color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>Set the highlights hue angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the highlight color amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the highlight and shadow color balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the shadow color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadow Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the shadow hue angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the shadow color amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the Split Tone blending mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap Colors</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneSunFlare</name>
    <message>
        <source>Sun Flare</source>
        <translation>太陽光のフレア</translation>
    </message>
    <message>
        <source>Bokeh Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sun Flare Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sun Star Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Select the texture category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texture</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Select the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the strength or opacity of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone &amp; Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the brightness of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the hue of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the position of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>拡大・縮小</translation>
    </message>
    <message>
        <source>Adjust the size of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to Canvas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit the border to canvas, not layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sunshine:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of sunshine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warmth</source>
        <translation>暖かさ</translation>
    </message>
    <message>
        <source>Change the warmth of the sunshine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Makes the photo more or less vibrant or saturated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade</source>
        <translation>フェード</translation>
    </message>
    <message>
        <source>Adjust fade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate 90</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center Changed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneSunshine</name>
    <message>
        <source>Sunshine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strong</source>
        <translation>強め</translation>
    </message>
    <message>
        <source>Glow</source>
        <translation>グロー</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the amount of sunshine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warmth</source>
        <translation>暖かさ</translation>
    </message>
    <message>
        <source>Change the warmth of the sunshine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Makes the photo more or less vibrant or saturated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adds a bright glow</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneToneEnhancer</name>
    <message>
        <source>Tone Enhancer</source>
        <translation>トーン強調</translation>
    </message>
    <message>
        <source>Auto Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clarity Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone:</source>
        <translation>トーン:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Automatically improve the contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出</translation>
    </message>
    <message>
        <source>Adjust the overall brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>Adjust the overall contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Recover details in the bright highlights like clouds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>シャドウ</translation>
    </message>
    <message>
        <source>Reveal the details in the deep shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whites</source>
        <translation>白レベル</translation>
    </message>
    <message>
        <source>Set the amount of pure white</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blacks</source>
        <translation>黒レベル</translation>
    </message>
    <message>
        <source>Set the amount of pure black</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compress the tonal scale to make the photo appear like it did thourgh your eyes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically set the black and white points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Increase the small details or local contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clarity</source>
        <translation>明瞭度</translation>
    </message>
    <message>
        <source>Increase the clarity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Curves</source>
        <translation>トーンカーブ</translation>
    </message>
    <message>
        <source>Auto On</source>
        <translation>自動オン</translation>
    </message>
    <message>
        <source>Auto Off</source>
        <translation>自動オフ</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneVignette</name>
    <message>
        <source>Vignette</source>
        <translation>周辺光量</translation>
    </message>
    <message>
        <source>Subtle vignette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strong vignette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vignette the edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Makes your vignette lighter or darker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Makes your vignette bigger or smaller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feather</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>Set the hardness or feather</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Roundness</source>
        <translation>真円率</translation>
    </message>
    <message>
        <source>Adjust the shape of the vignette from round to rectangular</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>ハイライト</translation>
    </message>
    <message>
        <source>Lightens the highlights in the vignette region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Set the vignette style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>通常</translation>
    </message>
    <message>
        <source>Subtle</source>
        <translation>控えめ</translation>
    </message>
    <message>
        <source>Soft</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>優先度</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the vignette center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to Canvas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit the border to canvas, not layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center Changed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneVintage</name>
    <message>
        <source>Vintage</source>
        <translation>ヴィンテージ</translation>
    </message>
    <message>
        <source>Blue - Yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red - Yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>Select a vintage style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the amount of the vintage color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the color saturation of the original photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film Grain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Adjust the size of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneWeather</name>
    <message>
        <source>Weather</source>
        <translation>天候</translation>
    </message>
    <message>
        <source>Foghorn Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eugene Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blizzard Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Precipitation:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texture</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Select the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Set the strength or opacity of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>拡大・縮小</translation>
    </message>
    <message>
        <source>Adjust the size of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to Canvas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit the border to canvas, not layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fog:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>距離</translation>
    </message>
    <message>
        <source>Adjust the distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>回転</translation>
    </message>
    <message>
        <source>Adjust the rotation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transition</source>
        <translation>トランジション</translation>
    </message>
    <message>
        <source>Adjust the transition hardness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate 90</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Vertical</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackRetouch</name>
    <message>
        <source>Blemish Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase Retouching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clone Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stroke covers the whole photo, so there is nothing around it to heal it from. Make the brush smaller or zoom in, and stroke again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retouching cannot follow the Transform pane&apos;s keystone, shift or level. Reset them, retouch, and set them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retouching cannot follow how this layer is transformed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXMenuText</name>
    <message>
        <source>Album</source>
        <translation>アルバム</translation>
    </message>
    <message>
        <source>Create Album</source>
        <translation>アルバムを作成</translation>
    </message>
    <message>
        <source>Delete Album</source>
        <translation>アルバムを削除</translation>
    </message>
    <message>
        <source>Edit Smart Album...</source>
        <translation>スマートアルバムを編集...</translation>
    </message>
    <message>
        <source>New Smart Album...</source>
        <translation>新規スマートアルバム...</translation>
    </message>
    <message>
        <source>Remove From Album</source>
        <translation>アルバムから削除</translation>
    </message>
    <message>
        <source>Rename Album</source>
        <translation>アルバム名を変更</translation>
    </message>
    <message>
        <source>Color Label</source>
        <translation>カラーラベル</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>ブルー</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>No Label</source>
        <translation>ラベルなし</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>パープル</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>Dual Mode</source>
        <translation>デュアルモード</translation>
    </message>
    <message>
        <source>Full Screen Mode</source>
        <translation>フルスクリーンモード</translation>
    </message>
    <message>
        <source>Show Dual Mode</source>
        <translation>デュアルモードを表示</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Add Subfolder...</source>
        <translation>サブフォルダーを追加...</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>カット</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>選択を解除</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts...</source>
        <translation>キーボードショートカット...</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>環境設定...</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>やり直し</translation>
    </message>
    <message>
        <source>Redo Delete</source>
        <translation>削除をやり直し</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Rename File</source>
        <translation>ファイル名を変更</translation>
    </message>
    <message>
        <source>Rename Files</source>
        <translation>ファイル名を変更</translation>
    </message>
    <message>
        <source>Rename Folder</source>
        <translation>フォルダー名を変更</translation>
    </message>
    <message>
        <source>Rename Folders</source>
        <translation>フォルダー名を変更</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>復帰</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>すべてを選択</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>選択なし</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>取り消し</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>削除の取り消し</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Add Cataloged Folder...</source>
        <translation>カタログフォルダーを追加...</translation>
    </message>
    <message>
        <source>Back Up Data...</source>
        <translation>データをバックアップ...</translation>
    </message>
    <message>
        <source>Batch HDR...</source>
        <translation>一括 HDR...</translation>
    </message>
    <message>
        <source>Batch Portrait</source>
        <translation>一括ポートレート</translation>
    </message>
    <message>
        <source>Batch Noise Reduction...</source>
        <translation>一括ノイズ軽減...</translation>
    </message>
    <message>
        <source>Browse Desktop</source>
        <translation>デスクトップを参照</translation>
    </message>
    <message>
        <source>Browse Folder...</source>
        <translation>フォルダーを参照...</translation>
    </message>
    <message>
        <source>Browse Pictures</source>
        <translation>ピクチャを参照</translation>
    </message>
    <message>
        <source>Canvas Size...</source>
        <translation>カンバスサイズ...</translation>
    </message>
    <message>
        <source>Copy to My Catalogs...</source>
        <translation>マイカタログにコピー...</translation>
    </message>
    <message>
        <source>Create Focus Stack</source>
        <translation>深度合成を作成</translation>
    </message>
    <message>
        <source>Create HDR...</source>
        <translation>HDR を作成...</translation>
    </message>
    <message>
        <source>Create Panorama</source>
        <translation>パノラマを作成</translation>
    </message>
    <message>
        <source>Create Timelapse</source>
        <translation>タイムラプスを作成</translation>
    </message>
    <message>
        <source>Edit Single Photo...</source>
        <translation>1 枚の写真を編集...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>書き出し...</translation>
    </message>
    <message>
        <source>Fire Tethered Camera</source>
        <translation>テザーカメラでシャッターを切る</translation>
    </message>
    <message>
        <source>Group RAW+JPG</source>
        <translation>RAW+JPG をグループ化</translation>
    </message>
    <message>
        <source>Import from Device...</source>
        <translation>デバイスから読み込み...</translation>
    </message>
    <message>
        <source>Manage Extras...</source>
        <translation>エクストラを管理...</translation>
    </message>
    <message>
        <source>New Canvas...</source>
        <translation>新規カンバス...</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>開く...</translation>
    </message>
    <message>
        <source>Open as Layers</source>
        <translation>レイヤーとして開く</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>プリント...</translation>
    </message>
    <message>
        <source>Quick Export</source>
        <translation>クイック書き出し</translation>
    </message>
    <message>
        <source>Remove Cataloged Folder</source>
        <translation>カタログフォルダーを削除</translation>
    </message>
    <message>
        <source>Resize Single Photo...</source>
        <translation>1 枚の写真のサイズを変更...</translation>
    </message>
    <message>
        <source>Restore Data...</source>
        <translation>データを復元...</translation>
    </message>
    <message>
        <source>Find Similar and Duplicates...</source>
        <translation>類似と重複を検索...</translation>
    </message>
    <message>
        <source>Create Time-lapse...</source>
        <translation>タイムラプスを作成...</translation>
    </message>
    <message>
        <source>Perceptual</source>
        <translation>知覚的</translation>
    </message>
    <message>
        <source>Relative Colorimetric</source>
        <translation>相対的な色域を維持</translation>
    </message>
    <message>
        <source>Add Color Fill Layer</source>
        <translation>べた塗りレイヤーを追加</translation>
    </message>
    <message>
        <source>Add Layer from File...</source>
        <translation>ファイルからレイヤーを追加...</translation>
    </message>
    <message>
        <source>Align Visible Layers</source>
        <translation>表示レイヤーを整列</translation>
    </message>
    <message>
        <source>Delete Layer</source>
        <translation>レイヤーを削除</translation>
    </message>
    <message>
        <source>Duplicate Layer</source>
        <translation>レイヤーを複製</translation>
    </message>
    <message>
        <source>Edit Color Fill...</source>
        <translation>べた塗りを編集...</translation>
    </message>
    <message>
        <source>Merge Layer</source>
        <translation>レイヤーを結合</translation>
    </message>
    <message>
        <source>Merge Visible</source>
        <translation>表示レイヤーを結合</translation>
    </message>
    <message>
        <source>New Stamped Layer</source>
        <translation>新規スタンプレイヤー</translation>
    </message>
    <message>
        <source>Reset Layer Properties</source>
        <translation>レイヤープロパティをリセット</translation>
    </message>
    <message>
        <source>Like</source>
        <translation>いいね</translation>
    </message>
    <message>
        <source>Clear Like / Dislike</source>
        <translation>いいね / よくないを解除</translation>
    </message>
    <message>
        <source>Dislike (Reject)</source>
        <translation>よくない (除外)</translation>
    </message>
    <message>
        <source>Copy Mask</source>
        <translation>マスクをコピー</translation>
    </message>
    <message>
        <source>Create Luminosity Mask</source>
        <translation>輝度マスクを作成</translation>
    </message>
    <message>
        <source>Create Sky Mask</source>
        <translation>空のマスクを作成</translation>
    </message>
    <message>
        <source>Invert Mask</source>
        <translation>マスクを反転</translation>
    </message>
    <message>
        <source>Paste Mask</source>
        <translation>マスクをペースト</translation>
    </message>
    <message>
        <source>Reset Mask</source>
        <translation>マスクをリセット</translation>
    </message>
    <message>
        <source>Show Mask</source>
        <translation>マスクを表示</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>グレースケール</translation>
    </message>
    <message>
        <source>Red Overlay</source>
        <translation>赤のオーバーレイ</translation>
    </message>
    <message>
        <source>Red Overlay While Brushing</source>
        <translation>ブラシ使用中に赤のオーバーレイ</translation>
    </message>
    <message>
        <source>Varnel Sync</source>
        <translation>Varnel Sync</translation>
    </message>
    <message>
        <source>Configure Varnel Sync...</source>
        <translation>Varnel Sync を設定...</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>写真</translation>
    </message>
    <message>
        <source>Auto Advance</source>
        <translation>自動で次へ</translation>
    </message>
    <message>
        <source>Delete Metadata Preset</source>
        <translation>メタデータプリセットを削除</translation>
    </message>
    <message>
        <source>Edit Capture Date...</source>
        <translation>撮影日時を編集...</translation>
    </message>
    <message>
        <source>Embed Metadata</source>
        <translation>メタデータを埋め込み</translation>
    </message>
    <message>
        <source>Read Metadata From Photo</source>
        <translation>写真からメタデータを読み込み</translation>
    </message>
    <message>
        <source>Refresh Preview</source>
        <translation>プレビューを更新</translation>
    </message>
    <message>
        <source>Rotate 90° Counterclockwise</source>
        <translation>90° 反時計回りに回転</translation>
    </message>
    <message>
        <source>Rotate 90° Clockwise</source>
        <translation>90° 時計回りに回転</translation>
    </message>
    <message>
        <source>Save Metadata Preset</source>
        <translation>メタデータプリセットを保存</translation>
    </message>
    <message>
        <source>Set Location from GPS Coordinates</source>
        <translation>GPS 座標から場所を設定</translation>
    </message>
    <message>
        <source>Preset Browser</source>
        <translation>プリセットブラウザー</translation>
    </message>
    <message>
        <source>List</source>
        <translation>リスト</translation>
    </message>
    <message>
        <source>One Column</source>
        <translation>1 列</translation>
    </message>
    <message>
        <source>Three Columns</source>
        <translation>3 列</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>サムネール</translation>
    </message>
    <message>
        <source>Two Columns</source>
        <translation>2 列</translation>
    </message>
    <message>
        <source>Preview Background</source>
        <translation>プレビューの背景</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>ブラック</translation>
    </message>
    <message>
        <source>Dark Gray</source>
        <translation>ダークグレー</translation>
    </message>
    <message>
        <source>Light Gray</source>
        <translation>ライトグレー</translation>
    </message>
    <message>
        <source>White</source>
        <translation>ホワイト</translation>
    </message>
    <message>
        <source>Quick Slideshow</source>
        <translation>クイックスライドショー</translation>
    </message>
    <message>
        <source>10 Seconds</source>
        <translation>10 秒</translation>
    </message>
    <message>
        <source>3 Seconds</source>
        <translation>3 秒</translation>
    </message>
    <message>
        <source>5 Seconds</source>
        <translation>5 秒</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手動</translation>
    </message>
    <message>
        <source>Start Slideshow</source>
        <translation>スライドショーを開始</translation>
    </message>
    <message>
        <source>Fade Transition</source>
        <translation>フェードで切り替え</translation>
    </message>
    <message>
        <source>No Transition</source>
        <translation>切り替え効果なし</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>レーティング</translation>
    </message>
    <message>
        <source>Clear Rating</source>
        <translation>レーティングを解除</translation>
    </message>
    <message>
        <source>★</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>★★</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>★★★</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>★★★★</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>★★★★★</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search by Label</source>
        <translation>ラベルで検索</translation>
    </message>
    <message>
        <source>Blue Label</source>
        <translation>ブルーラベル</translation>
    </message>
    <message>
        <source>Green Label</source>
        <translation>グリーンラベル</translation>
    </message>
    <message>
        <source>Purple Label</source>
        <translation>パープルラベル</translation>
    </message>
    <message>
        <source>Red Label</source>
        <translation>レッドラベル</translation>
    </message>
    <message>
        <source>Yellow Label</source>
        <translation>イエローラベル</translation>
    </message>
    <message>
        <source>Search by Like</source>
        <translation>いいねで検索</translation>
    </message>
    <message>
        <source>Disliked</source>
        <translation>よくない</translation>
    </message>
    <message>
        <source>Liked</source>
        <translation>いいね</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>未設定</translation>
    </message>
    <message>
        <source>Search by Rating</source>
        <translation>レーティングで検索</translation>
    </message>
    <message>
        <source>Equal To</source>
        <translation>等しい</translation>
    </message>
    <message>
        <source>Greater Than or Equal To</source>
        <translation>以上</translation>
    </message>
    <message>
        <source>Less Than or Equal To</source>
        <translation>以下</translation>
    </message>
    <message>
        <source>No Rating</source>
        <translation>レーティングなし</translation>
    </message>
    <message>
        <source>★ Only</source>
        <translation>★ のみ</translation>
    </message>
    <message>
        <source>★★ Only</source>
        <translation>★★ のみ</translation>
    </message>
    <message>
        <source>★★★ Only</source>
        <translation>★★★ のみ</translation>
    </message>
    <message>
        <source>★★★★ Only</source>
        <translation>★★★★ のみ</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Reset All Retouching Tools</source>
        <translation>すべてのレタッチツールをリセット</translation>
    </message>
    <message>
        <source>Copy Settings</source>
        <translation>設定をコピー</translation>
    </message>
    <message>
        <source>Create Version</source>
        <translation>バージョンを作成</translation>
    </message>
    <message>
        <source>Delete Preset</source>
        <translation>プリセットを削除</translation>
    </message>
    <message>
        <source>Reset Effects Settings</source>
        <translation>効果の設定をリセット</translation>
    </message>
    <message>
        <source>Export Preset</source>
        <translation>プリセットを書き出し</translation>
    </message>
    <message>
        <source>Get More Presets...</source>
        <translation>その他のプリセットを入手...</translation>
    </message>
    <message>
        <source>Import Preset</source>
        <translation>プリセットを読み込み</translation>
    </message>
    <message>
        <source>Paste Settings</source>
        <translation>設定をペースト</translation>
    </message>
    <message>
        <source>Paste Settings from Previous Edit</source>
        <translation>前回の編集の設定をペースト</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>プリセット名を変更</translation>
    </message>
    <message>
        <source>Reset All Settings</source>
        <translation>すべての設定をリセット</translation>
    </message>
    <message>
        <source>Reset Crop</source>
        <translation>切り抜きをリセット</translation>
    </message>
    <message>
        <source>Reset Develop Settings</source>
        <translation>現像設定をリセット</translation>
    </message>
    <message>
        <source>Reset Local Adjustments</source>
        <translation>部分補正をリセット</translation>
    </message>
    <message>
        <source>Reset Resize Settings</source>
        <translation>サイズ変更の設定をリセット</translation>
    </message>
    <message>
        <source>Reset Text</source>
        <translation>テキストをリセット</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>設定を保存</translation>
    </message>
    <message>
        <source>Save Settings as Preset...</source>
        <translation>設定をプリセットとして保存...</translation>
    </message>
    <message>
        <source>Reset Sky Settings</source>
        <translation>空の設定をリセット</translation>
    </message>
    <message>
        <source>Sync All Settings</source>
        <translation>すべての設定を同期</translation>
    </message>
    <message>
        <source>Sync Settings</source>
        <translation>設定を同期</translation>
    </message>
    <message>
        <source>Update Preset with Current Settings</source>
        <translation>現在の設定でプリセットを更新</translation>
    </message>
    <message>
        <source>Reset Visara Settings</source>
        <translation>Visara の設定をリセット</translation>
    </message>
    <message>
        <source>Sort By</source>
        <translation>並べ替え</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>昇順</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Date Captured</source>
        <translation>撮影日時</translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation>変更日</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>降順</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>ファイルサイズ</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Star Rating</source>
        <translation>星のレーティング</translation>
    </message>
    <message>
        <source>View</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Bigger Thumbnails</source>
        <translation>サムネールを大きく</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比較</translation>
    </message>
    <message>
        <source>Enable Advanced Search</source>
        <translation>詳細検索を有効にする</translation>
    </message>
    <message>
        <source>Enable Soft Proofing</source>
        <translation>ソフト校正を有効にする</translation>
    </message>
    <message>
        <source>Gamut Warning</source>
        <translation>色域外警告</translation>
    </message>
    <message>
        <source>Reset Advanced Search</source>
        <translation>詳細検索をリセット</translation>
    </message>
    <message>
        <source>Search Text</source>
        <translation>テキストを検索</translation>
    </message>
    <message>
        <source>Show Clipping</source>
        <translation>クリッピングを表示</translation>
    </message>
    <message>
        <source>Show Focus Mask</source>
        <translation>フォーカスマスクを表示</translation>
    </message>
    <message>
        <source>Show Preview</source>
        <translation>プレビューを表示</translation>
    </message>
    <message>
        <source>Simulate Paper And Ink</source>
        <translation>紙とインキをシミュレート</translation>
    </message>
    <message>
        <source>Sort Subfolders at the Top</source>
        <translation>サブフォルダーを先頭に並べる</translation>
    </message>
    <message>
        <source>Thumbnail View Options</source>
        <translation>サムネール表示オプション</translation>
    </message>
    <message>
        <source>Smaller Thumbnails</source>
        <translation>サムネールを小さく</translation>
    </message>
    <message>
        <source>Actual Pixels</source>
        <translation>100% 表示</translation>
    </message>
    <message>
        <source>Fit to Screen</source>
        <translation>画面サイズに合わせる</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>ズームイン</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>ズームアウト</translation>
    </message>
    <message>
        <source>View Mode</source>
        <translation>表示モード</translation>
    </message>
    <message>
        <source>Compare View</source>
        <translation>比較表示</translation>
    </message>
    <message>
        <source>Filmstrip View</source>
        <translation>フィルムストリップ表示</translation>
    </message>
    <message>
        <source>Map View</source>
        <translation>マップ表示</translation>
    </message>
    <message>
        <source>Photo View</source>
        <translation>写真表示</translation>
    </message>
    <message>
        <source>Thumbnail View</source>
        <translation>サムネール表示</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>ウィンドウ</translation>
    </message>
    <message>
        <source>Advanced Search</source>
        <translation>詳細検索</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>アルバム</translation>
    </message>
    <message>
        <source>Document Size</source>
        <translation>ドキュメントのサイズ</translation>
    </message>
    <message>
        <source>Film Grain</source>
        <translation>フィルム粒子</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>フルスクリーン</translation>
    </message>
    <message>
        <source>Full Screen Preview</source>
        <translation>フルスクリーンプレビュー</translation>
    </message>
    <message>
        <source>Gallery Wrap</source>
        <translation>ギャラリーラップ</translation>
    </message>
    <message>
        <source>Hide Panels</source>
        <translation>パネルを隠す</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Keyword List</source>
        <translation>キーワードリスト</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>レイヤー</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>メタデータ</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>ナビゲーター</translation>
    </message>
    <message>
        <source>Open Quick View Browser</source>
        <translation>クイックビューブラウザーを開く</translation>
    </message>
    <message>
        <source>Pixel Dimensions</source>
        <translation>ピクセル数</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>最近使用した項目</translation>
    </message>
    <message>
        <source>Sharpening</source>
        <translation>シャープ</translation>
    </message>
    <message>
        <source>Show Browser Panel</source>
        <translation>ブラウザーパネルを表示</translation>
    </message>
    <message>
        <source>Show Bumper Labels</source>
        <translation>端のラベルを表示</translation>
    </message>
    <message>
        <source>Show Control Panel</source>
        <translation>コントロールパネルを表示</translation>
    </message>
    <message>
        <source>Show Layers</source>
        <translation>レイヤーを表示</translation>
    </message>
    <message>
        <source>Show Photo Panel</source>
        <translation>写真パネルを表示</translation>
    </message>
    <message>
        <source>Solo Mode</source>
        <translation>ソロモード</translation>
    </message>
    <message>
        <source>Tethered Shooting</source>
        <translation>テザー撮影</translation>
    </message>
    <message>
        <source>Tiling</source>
        <translation>タイリング</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>ズーム</translation>
    </message>
</context>
<context>
    <name>VXNDMenuProvider</name>
    <message>
        <source>Select a preset in the Presets tab first</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXNDUndoCmdExportPreset</name>
    <message>
        <source>Export Preset</source>
        <translation>プリセットを書き出し</translation>
    </message>
    <message>
        <source>Varnel Photo Resize Preset (*%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varnel Lumora Preset (*%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be saved to &quot;%2&quot;. Choose another folder or name.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXNDUndoCmdSaveSettings</name>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
</context>
<context>
    <name>VXPrintController</name>
    <message>
        <source>The editable preview for one or more photos is not yet available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The editable preview for one or more photos is not on this machine. Please connect to the internet to get it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation>プリント</translation>
    </message>
    <message>
        <source>No valid photos found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error %1 occurred while printing photo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>borderless</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos</source>
        <comment>Print To File Default Name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.pdf</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print To File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF Files (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be written. Choose another folder for the PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; does not exist. Choose another folder for the PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk of the folder &quot;%1&quot; is full.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PDF could not be written in the folder &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer profile &quot;%1&quot; is not installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PDF could not be put in place as &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXPrintDialog</name>
    <message>
        <source>Print</source>
        <translation>プリント</translation>
    </message>
    <message>
        <source>Print All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View By Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View Facing Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View All Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Soft Proof</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page # of #</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Print One</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXPrintFilmstripCell</name>
    <message>
        <source>Unavailable</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXPrintPane</name>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
</context>
<context>
    <name>VXPrintPanePrintArea</name>
    <message>
        <source>Print Area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact Sheet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Single</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Swap Width and Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高さ</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Rotate to Fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One Photo per Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fitting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Captions:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>全体表示</translation>
    </message>
    <message>
        <source>Fill</source>
        <translation>塗りつぶし</translation>
    </message>
</context>
<context>
    <name>VXPrintPanePrinter</name>
    <message>
        <source>Import Color Profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perceptual</source>
        <translation>知覚的</translation>
    </message>
    <message>
        <source>Relative Colorimetric</source>
        <translation>相対的な色域を維持</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation>プリント</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Setup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>縦</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>横</translation>
    </message>
    <message>
        <source>Copies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PPI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>カラー:</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>プロファイル</translation>
    </message>
    <message>
        <source>Intent</source>
        <translation>マッチング方法</translation>
    </message>
    <message>
        <source>No printer: prints to a PDF file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printer Managed Color</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXPrintPaneSharpening</name>
    <message>
        <source>Sharpening</source>
        <translation>シャープ</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
</context>
<context>
    <name>VXPrintPaneWatermark</name>
    <message>
        <source>Choose a watermark photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos (*.png *.jpg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>透かし</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>Logo File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Inset</source>
        <translation>余白</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXPrinterInfoMgr</name>
    <message>
        <source>%1 x %2 in</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXPrinterSetupDialog</name>
    <message>
        <source>Custom %1x%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Setup</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXQtErrorText</name>
    <message>
        <source>The file or folder cannot be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access is denied. The item is read-only or you do not have permission.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The item cannot be moved to a different disk drive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The item is being used by another process.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An item with the same name already exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation is not possible for this item.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough space on the disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name is not valid. A name cannot be empty, &quot;.&quot; or &quot;..&quot;, or contain &quot;/&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder is not empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file name is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk reported an input/output error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A file cannot be put in place of a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The item&apos;s disk has no trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A mounted volume cannot be changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An unexpected error occurred (error %1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXShortcutsDlg</name>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>キーボードショートカット</translation>
    </message>
    <message>
        <source>Search commands or keys</source>
        <translation>コマンドまたはキーを検索</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>コマンド</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>ショートカット</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>Also used by</source>
        <translation>他の使用先</translation>
    </message>
    <message>
        <source>Shortcut:</source>
        <translation>ショートカット：</translation>
    </message>
    <message>
        <source>Assign</source>
        <translation>割り当て</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Reset All</source>
        <translation>すべてリセット</translation>
    </message>
    <message>
        <source>%1 commands</source>
        <translation>%1 個のコマンド</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Your choice</source>
        <translation>ユーザー設定</translation>
    </message>
    <message>
        <source>%1 is also the shortcut of: %2</source>
        <translation>%1 は次のショートカットでもあります：%2</translation>
    </message>
</context>
<context>
    <name>VXStylesMgr</name>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style With Current Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save New Style...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete a Style...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Preset Name</source>
        <translation>プリセット名</translation>
    </message>
    <message>
        <source>Update Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Style?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would you like to update the %1 style with the current settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
</context>
<context>
    <name>BREmbedMetaData</name>
    <message>
        <source>Photo Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>写真</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Embed Metadata in %1 %2?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Embed Metadata</source>
        <translation>メタデータを埋め込み</translation>
    </message>
    <message>
        <source>Embed Metadata Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A photo contains unsupported elements. These could include:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported Blending Modes
Unsupported Masks
Layer Groups

</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRFoldersPaneUtils</name>
    <message>
        <source>Cannot Index Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be added because it is not a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot add new Cataloged Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Cataloged Folder could not be added because it already exists.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRImportMgr</name>
    <message>
        <source>Import %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRLegacyAlbumImportCmd</name>
    <message>
        <source>Importing Albums of the Earlier Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing Album</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRMetaDataPaneBase</name>
    <message>
        <source>Edit Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Update Preset</source>
        <translation>プリセットを更新</translation>
    </message>
    <message>
        <source>Update Preset?</source>
        <translation>プリセットを更新しますか？</translation>
    </message>
    <message>
        <source>Would you like to update the %1 preset with the current settings?</source>
        <translation>プリセット %1 を現在の設定で更新しますか？</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
</context>
<context>
    <name>BRMetaDataPresets</name>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
</context>
<context>
    <name>BRNimbrelPublishCmd</name>
    <message>
        <source>Duplicate Album Name</source>
        <translation>アルバム名の重複</translation>
    </message>
    <message>
        <source>This album cannot be published because there is already an album with that name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publish to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpublish</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRNimbrelResetCmd</name>
    <message>
        <source>Reset %1</source>
        <translation>%1 をリセット</translation>
    </message>
    <message>
        <source>Reset of %1 failed. Error: %2. See log for more information.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdReadMetadata</name>
    <message>
        <source>Reading Metadata</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BRUndoCmdSmartAlbum</name>
    <message>
        <source>Create Smart Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving Smart Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Smart Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving the Smart Album</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Smart Album</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PCModalFilters</name>
    <message>
        <source>No Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>フィルター</translation>
    </message>
</context>
<context>
    <name>PCViewLayers</name>
    <message>
        <source>Layers</source>
        <translation>レイヤー</translation>
    </message>
</context>
<context>
    <name>SXAutoMarkRulesPane</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBatchJob</name>
    <message>
        <source>Canceling...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXBatchMgr</name>
    <message>
        <source>Export</source>
        <translation>書き出し</translation>
    </message>
    <message>
        <source>Export Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXExportSharpeningParams</name>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>プリセット名を変更</translation>
    </message>
</context>
<context>
    <name>SXExportStyles</name>
    <message>
        <source>Update Preset With Current Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Preset...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save New Preset...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Preset...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
</context>
<context>
    <name>SXExportWatermarkParams</name>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>プリセット名を変更</translation>
    </message>
</context>
<context>
    <name>SXFaceToolCtrlr2</name>
    <message>
        <source>Add Eyes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Mouth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Face Box</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Eye</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXHealingBrushToolCtrlr</name>
    <message>
        <source>Healing Stamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Healing Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Healing Brush Stroke</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXLineMaskToolCtrlr</name>
    <message>
        <source>Delete Point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Line Mask</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXNimbrelConfig</name>
    <message>
        <source>Signed in to %1 as %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Internet connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 requires an internet connection for this operation.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SXRenameRules</name>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>プリセットを保存</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>プリセット名を変更</translation>
    </message>
</context>
<context>
    <name>SXUndoCmdCreateVersion</name>
    <message>
        <source>Create Version</source>
        <translation>バージョンを作成</translation>
    </message>
    <message>
        <source>Versions cannot be created from multi-layer VarnelPhoto files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some photos in %1 are not ready and those versions will not be created.</source>
        <translation>%1 の一部の写真の準備ができていないため、それらのバージョンは作成されません。</translation>
    </message>
    <message>
        <source>Create versions</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TXSubView</name>
    <message>
        <source>Add Face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finding Faces...</source>
        <translation>顔を検出中...</translation>
    </message>
    <message>
        <source>Delete Face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change %1 - Add Face</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolPortraitHUD</name>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Teeth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uncheck when the mouth is closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click on the center of each eye</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click on the corners of the mouth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please adjust the face box, so only the face is in the box</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TessolQuickMaskHUD</name>
    <message>
        <source>Don&apos;t show again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build the mask from the strokes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Use the mask and refine it with the Refine Brush</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackLayerCmd</name>
    <message>
        <source>Add Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Layer</source>
        <translation>レイヤーを削除</translation>
    </message>
    <message>
        <source>Move Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Color Fill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask Brush Stroke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer Opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer Blend Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Layer Properties</source>
        <translation>レイヤープロパティをリセット</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneBlackAndWhite</name>
    <message>
        <source>Black &amp; White</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>イエロー</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>レッド</translation>
    </message>
    <message>
        <source>Infrared</source>
        <translation>赤外線</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the brightness of the area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Response:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Automatically set the color response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film Grain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a film type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the amount of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Set the size of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto On</source>
        <translation>自動オン</translation>
    </message>
    <message>
        <source>Auto Off</source>
        <translation>自動オフ</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneBorders</name>
    <message>
        <source>Borders</source>
        <translation>境界線</translation>
    </message>
    <message>
        <source>White Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sloppy Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instant Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emulsion Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Border:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Extras Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>Select the border category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the border mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Set the strength or opacity of the border, normally 100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone &amp; Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the brightness of the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation of the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the hue shift of the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反転</translation>
    </message>
    <message>
        <source>Invert the border color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colorize</source>
        <translation>色付け</translation>
    </message>
    <message>
        <source>Colorize the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture colorize color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>カラー:</translation>
    </message>
    <message>
        <source>Adjust the colorize color selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colorize Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue Fill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the colorize hue fill of the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the colorize amount of the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>拡大・縮小</translation>
    </message>
    <message>
        <source>Adjust the size of the border to make it thinner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the size of the image under the border</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn the border a quarter clockwise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip H</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mirror the border left to right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mirror the border top to bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to Canvas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit the border to canvas, not layer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneEffectsBlackAndWhite</name>
    <message>
        <source>Black &amp; White</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yellow Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Infrared Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Color Response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel Mixer</source>
        <translation>チャンネルミキサー</translation>
    </message>
    <message>
        <source>Select a conversion method</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conversion:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the brightness of the area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Automatically set the color response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>フィルター</translation>
    </message>
    <message>
        <source>Adjust the color prefilter to simulate colored filters over the lens</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically set the black and white points for proper contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Increase the clarity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Select a toner type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Highlights:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the highlight toner color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight Toner Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap the toner colors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <source>Set the highlights toner hue angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Set the highlight toner amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the highlight and shadows toner color balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadows:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the shadow toner color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shadow Toner Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the shadow toner hue angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the shadow toner amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preserve Whites &amp;&amp; Blacks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removes the toner from the blacks and whites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a film type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the amount of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Set the size of the film grain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film Grain</source>
        <translation>フィルム粒子</translation>
    </message>
    <message>
        <source>Toner Highlights Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toner Shadows Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto On</source>
        <translation>自動オン</translation>
    </message>
    <message>
        <source>Auto Off</source>
        <translation>自動オフ</translation>
    </message>
    <message>
        <source>Conversion Color Response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conversion Channel Mixer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap Toner Colors</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneLayerOptionsWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the layer opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneLensCorrection</name>
    <message>
        <source>%1%2%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Info</source>
        <translation>情報なし</translation>
    </message>
    <message>
        <source>Lens Correction</source>
        <translation>レンズ補正</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Select a saved lens style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>Lens Profile:</source>
        <translation>レンズプロファイル:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Find the matching lens profile if available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make</source>
        <translation>メーカー</translation>
    </message>
    <message>
        <source>Select the lens make</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>レンズ</translation>
    </message>
    <message>
        <source>Select the lens profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>マニュアル</translation>
    </message>
    <message>
        <source>Distortion</source>
        <translation>ゆがみ</translation>
    </message>
    <message>
        <source>Correct for barrel and pincushion distortion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green</source>
        <translation>グリーン</translation>
    </message>
    <message>
        <source>Reduce green color fringing in the highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the amount of vignette removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Midpoint</source>
        <translation>中心点</translation>
    </message>
    <message>
        <source>Controls the midpoint of the vignette removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>パープル</translation>
    </message>
    <message>
        <source>Reduce purple color fringing in the highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Fringe:</source>
        <translation>フリンジ:</translation>
    </message>
    <message>
        <source>Fall-Off:</source>
        <translation>周辺減光:</translation>
    </message>
    <message>
        <source>Lens Info</source>
        <translation>レンズ情報</translation>
    </message>
    <message>
        <source>&lt;lens info&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPanePortrait</name>
    <message>
        <source>Portrait</source>
        <translation>ポートレート</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Set the style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Skin:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retouching</source>
        <translation>レタッチ</translation>
    </message>
    <message>
        <source>Adjust the amount of skin retouching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Details</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Surface Blur</source>
        <translation>ぼかし (表面)</translation>
    </message>
    <message>
        <source>Frequency Separation</source>
        <translation>周波数分離</translation>
    </message>
    <message>
        <source>Blemishes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduces blemishes like acne, pores and fine lines like concealer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>ディテール</translation>
    </message>
    <message>
        <source>Add detail to skin texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>スムージング</translation>
    </message>
    <message>
        <source>Smoothes the skin like foundation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texture</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Adjust the amount of skin texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduces shine like powder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evenness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evens out the hue of the skin to reduce red blotches or green shadows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Adjust the range of the skin color selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Face:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Lighten or darken the face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slim Face</source>
        <translation>顔を細く</translation>
    </message>
    <message>
        <source>Slim the face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Eye Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enlarge the right eye</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Eye Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enlarge the left eye</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eyes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Face Box</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the face box</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eye</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eye Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of eye brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whitening</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of eye whitening</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of iris detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dark Circles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce dark circles under the eyes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brow Enhance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enhance eye brows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Red Eye Removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce the amount of red in the pupil</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouth:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouth Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teeth Whitening</source>
        <translation>歯のホワイトニング</translation>
    </message>
    <message>
        <source>Adjust the amount of teeth whitening</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lip Vibrance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of lip vibrance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lip Brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the amount of lip brightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lip Hue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the lip hue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Method</source>
        <translation>方式</translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto On</source>
        <translation>自動オン</translation>
    </message>
    <message>
        <source>Auto Off</source>
        <translation>自動オフ</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneSky</name>
    <message>
        <source>Sky</source>
        <translation>Sky</translation>
    </message>
    <message>
        <source>Night Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Storm Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clouds Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sunset Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Sky:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Extras Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Reset Sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>Select the sky category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>Shift Horizon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Set the strength or opacity of the sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade Edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift Edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>拡大・縮小</translation>
    </message>
    <message>
        <source>Adjust the size of the sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Appearance:</source>
        <translation>外観：</translation>
    </message>
    <message>
        <source>Warmth</source>
        <translation>暖かさ</translation>
    </message>
    <message>
        <source>Adjust the warmth of the sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the brightness of the sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Haze</source>
        <translation>かすみ</translation>
    </message>
    <message>
        <source>Adjust the haze of the sky</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blur Amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the blur amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blur Angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the blur angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Foreground:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Foreground</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lighting:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the lighting mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiply</source>
        <translation>乗算</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>スクリーン</translation>
    </message>
    <message>
        <source>Select the lighting color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>距離</translation>
    </message>
    <message>
        <source>Reflection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the reflection mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift Vertical</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneTextures</name>
    <message>
        <source>Textures</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Bokeh Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grunge Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leak Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postcard Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>More Styles...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texture:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>Select the texture category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texture</source>
        <translation>テクスチャ</translation>
    </message>
    <message>
        <source>Select the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Set the texture mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Set the strength or opacity of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tone &amp; Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>Adjust the brightness of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>Adjust the saturation of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the hue of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反転</translation>
    </message>
    <message>
        <source>Invert the texture color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colorize</source>
        <translation>色付け</translation>
    </message>
    <message>
        <source>Colorize the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>カラー:</translation>
    </message>
    <message>
        <source>Capture colorize color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the colorize color selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colorize Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hue Fill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the colorize hue fill of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>量</translation>
    </message>
    <message>
        <source>Adjust the colorize amount of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>拡大・縮小</translation>
    </message>
    <message>
        <source>Adjust the size of the texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import...</source>
        <translation>読み込み...</translation>
    </message>
    <message>
        <source>Import new textures through the Extras Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to Canvas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit the border to canvas, not layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate Texture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Texture Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Texture Vertical</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXCoreStackPaneTransform</name>
    <message>
        <source>Transform</source>
        <translation>変形</translation>
    </message>
    <message>
        <source>Rise</source>
        <translation>上昇</translation>
    </message>
    <message>
        <source>Translates the image up or down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>垂直方向</translation>
    </message>
    <message>
        <source>Adjusts the vertical perspective</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>水平方向</translation>
    </message>
    <message>
        <source>Adjusts the horizontal perspective</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>回転</translation>
    </message>
    <message>
        <source>Levels the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>拡大・縮小</translation>
    </message>
    <message>
        <source>Increases the zoom of the photo to maintain the crop after other adjustments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>縦横比</translation>
    </message>
    <message>
        <source>Stretches the image horizontally or vertically, changing the image&apos;s aspect ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>シフト</translation>
    </message>
    <message>
        <source>Translates the image left or right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keystone</source>
        <translation>台形補正</translation>
    </message>
    <message>
        <source>Click and drag corner elements to horizontally or vertically adjust the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level</source>
        <translation>水平補正</translation>
    </message>
    <message>
        <source>Click and drag across a horizontal or vertical element to straighten the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Click and drag to adjust the shift &amp; rise of the photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Grid</source>
        <translation>グリッドなし</translation>
    </message>
    <message>
        <source>10% Grid</source>
        <translation>10% グリッド</translation>
    </message>
    <message>
        <source>5% Grid</source>
        <translation>5% グリッド</translation>
    </message>
    <message>
        <source>1% Grid</source>
        <translation>1% グリッド</translation>
    </message>
    <message>
        <source>Optionally overlay a grid while any transform slider is in play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform Scale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform Aspect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform Shift &amp; Rise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform Rise</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
