-- Brings an archive of version 400 or older towards 402.

-- Preview text of a document
CREATE TABLE documents_previews (
    document_id INTEGER NOT NULL PRIMARY KEY UNIQUE REFERENCES documents (id) ON DELETE CASCADE,
    preview     VARCHAR
);
