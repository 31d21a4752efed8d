-- Every table of quillet.db with its current columns. The build makes the installed database
-- from this file, and the program creates these tables in a database file that has none.

create table T_Corvel_Knowledge_Cate (
    CateId integer primary key,
    Name text,
    createdate text,
    updatedate text
);

create table T_Corvel_Knowledge_Info (
    KnowledgeId integer primary key,
    CateId integer,
    Title text,
    Content text,
    createdate text,
    updatedate text,
    DelFlag integer,
    QuestionPyInfo text,
    ShortPyInfo text,
    importantType integer,
    ClickNum integer,
    showorder INT default 0,
    remark varchar(200),
    remark1 varchar(200),
    remark2 varchar(200),
    remark3 varchar(200),
    remark4 varchar(200),
    remark5 varchar(200)
);

create table T_Corvel_Knowledge_Thesaurus (
    ThesaurusID integer,
    SourWord text,
    DestWord text,
    DelFlag integer,
    UpdateDate text
);

create table T_Corvel_Customer_Cate (
    CateId integer primary key,
    Name text,
    createdate text,
    updatedate text
);

create table T_Corvel_Customer_Info (
    UserID integer primary key,
    Customer_Nick text,
    qq text,
    Mobile text,
    Email text,
    CateId integer,
    Company text,
    ConName text,
    Gender text,
    Remark text,
    CreateDate text,
    UpdateDate text,
    LastSyncDate text
);

create table T_Corvel_Note_Info (
    NoteId integer primary key,
    qq text,
    Remark text,
    CreateDate text,
    UpdateDate text,
    ImportantFlag integer,
    NotifyDateTime text,
    FinishedFlag integer,
    userid INT default -1,
    remark1 varchar(200),
    remark2 varchar(200),
    remark3 varchar(200),
    remark4 varchar(200),
    remark5 varchar(200)
);

-- Category 1 is where customers go when their category is deleted.
insert into T_Corvel_Customer_Cate (CateId, Name, createdate, updatedate)
    values (1, '默认分类', '2026-01-01 00:00:00', '2026-01-01 00:00:00');
