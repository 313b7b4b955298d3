SELECT statement with ID: 2B1F7C9D
SELECT
      T1.CONFLICT_ID,
      T1.LAST_UPD,
      T1.ROW_ID,
      T1.NAME,
      T2.LOC,
      NVL(T2.BU_ID, T1.BU_ID),
      t1.name,
      DECODE(T1.CUST_STAT_CD,
         'Active', 'Y',
         'N')
   FROM 
       CRMAPP.S_ORG_EXT T1
      INNER JOIN CRMAPP.S_PARTY T2 ON T2.ROW_ID = T1.PAR_ROW_ID
   WHERE 
      (T1.ROW_ID = :1)
